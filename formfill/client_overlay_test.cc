// The overlay markup: every attribute text the client page and the page's
// styles rely on, in the order of the element tree.
#include "formfill/client_overlay.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/text_convert.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"

namespace corvane {
namespace {

TEST(ClientOverlayMarkupTest, ExactTextsInTreeOrder) {
  MemoryNetwork network;
  VirtualClock clock;
  // The host carries a port and no trailing slash, so the expected frame and image addresses are
  // the host followed directly by each path.
  ServiceContext service{network, clock, "https://service.example.test:8080",
                         "https://partner.example.test",
                         "https://update.example.test"};
  // ToUtf8 lets the Korean alt text and comment compare against the UTF-8 literals.
  const std::string markup = ToUtf8(ClientOverlayMarkup(service));
  // Each piece is exact text, but the pieces leave out the two-space gaps between elements, so
  // only the gaps may change freely.
  static const char* const kPieces[] = {
      "<div id='kyx_client_main' style='display: table; position:fixed; "
      "width:100%; height:100%; top:0px; left:0px; z-index:999997; '>",
      "<div style='display: table-cell; width:100%; height:100%; "
      "text-align:center; vertical-align: middle; z-index:999999;'>",
      "<div id='kyx_frame_holder' style='display: inline-block; position: "
      "relative; z-index: 1000000;'>",
      "<iframe id='kyx_client_frame' "
      "src='https://service.example.test:8080/html/kyx_view.html'",
      "width='398' height='184' frameborder='0' scrolling='no' "
      "style='background: #ffffff;'></iframe>",
      "<div style='background:#000; opacity:0.3;filter: "
      "alpha(opacity=30);position:absolute; top: 0px; left: 0px; "
      "width:100%; height:100%;z-index:999998;'></div>",
      "<a href='#' style='position:absolute; z-index:999999;top:5px; "
      "right:5px; border:0px;' onclick=\"kyx_client_main.style.display = "
      "'none'; return;\">",
      "<img src='https://service.example.test:8080/resources/client/img/"
      "content/btn_close_white.png' alt='닫기' style='border:0px;'>",
      "</a>",
      "<!--닫기버튼-->",
  };
  size_t at = 0;
  // Each search starts where the previous piece ended, which enforces tree order; ASSERT stops at
  // the first missing piece and prints it.
  for (const char* piece : kPieces) {
    const size_t found = markup.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + std::string(piece).size();
  }
  // The outermost div must close the markup, which keeps the dim layer and the close link inside
  // it.
  EXPECT_EQ(markup.substr(markup.size() - 6), "</div>");
}

}  // namespace
}  // namespace corvane
