// The client overlay: a full-window layer that dims the page and shows the
// service's client page in a centred frame, with a close link. These are
// the page operations behind StartClient, ResizeWindow and CloseClient of
// the script interface; the add-on object keeps the client document.
//
// Free functions over the page model; tab thread only.
#ifndef FORMFILL_CLIENT_OVERLAY_H_
#define FORMFILL_CLIENT_OVERLAY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/com/hresult.h"
#include "core/net/service_context.h"
#include "platform/api/page/html_document.h"

namespace corvane {

inline constexpr char16_t kClientMainId[] = u"kyx_client_main";
inline constexpr char16_t kFrameHolderId[] = u"kyx_frame_holder";
inline constexpr char16_t kClientFrameId[] = u"kyx_client_frame";
inline constexpr char16_t kClientPagePath[] = u"/html/kyx_view.html";
inline constexpr char16_t kCloseImagePath[] =
    u"/resources/client/img/content/btn_close_white.png";

// The service host's address of path. The overlay's pages are meant to come
// over TLS: the service host setting carries the scheme (https in
// production; the stand-in service on loopback is plain http).
std::u16string SecureServiceUrl(const ServiceContext& service,
                                std::u16string_view path);

// The overlay markup with the client page and close image of `service`.
std::u16string ClientOverlayMarkup(const ServiceContext& service);

// Inserts the overlay before the body's first child and applies the
// fix-ups of old document modes (7 and lower: the frame holder 100 pixels
// down; 6 and lower: the overlay absolute over the body's scroll area).
// S_OK when inserted; S_FALSE without body or first child, or when the
// insertion fails.
HRESULT InsertClientOverlay(IHtmlDocument* document,
                            const ServiceContext& service);

// Removes the body's direct child named "kyx_client_main". S_OK when
// removed, S_FALSE when there is none; the body request's error when it
// fails.
HRESULT RemoveClientOverlay(IHtmlDocument* document);

// Sets the client frame's width and height in pixels. S_OK when done,
// S_FALSE when the frame is missing.
HRESULT ResizeClientFrame(IHtmlDocument* document, int32_t width,
                          int32_t height);

}  // namespace corvane

#endif  // FORMFILL_CLIENT_OVERLAY_H_
