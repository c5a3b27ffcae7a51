// SiteEntry: one row of the sign-in add-on's site table — a site (or one
// page of it) under one key, with the codes the service knows it by, the
// behaviour bits of the start icon, the fill and the toast, and the known
// names of its login inputs.
//
// Plain value. Rows are made while the table is built and are read-only
// afterwards; the table keeps every row it ever made alive, so a pointer
// to a row stays valid as long as the table.
#ifndef SIGNIN_SITE_ENTRY_H_
#define SIGNIN_SITE_ENTRY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// Behaviour bits of SiteEntry::flags.
inline constexpr uint32_t kSiteFlagLargeIconLinkClose = 0x1;
inline constexpr uint32_t kSiteFlagSmallIcon = 0x2;
inline constexpr uint32_t kSiteFlagFloatingPanel = 0x4;
inline constexpr uint32_t kSiteFlagSkipFieldSearch = 0x8;
inline constexpr uint32_t kSiteFlagAnchorParent = 0x10;
inline constexpr uint32_t kSiteFlagAnchorById = 0x20;
inline constexpr uint32_t kSiteFlagAnchorByClass = 0x40;
inline constexpr uint32_t kSiteFlagLargeIconBlockClose = 0x100;
inline constexpr uint32_t kSiteFlagSubmitByControl = 0x200;
inline constexpr uint32_t kSiteFlagEnterAsKeyDown = 0x400;
inline constexpr uint32_t kSiteFlagKeystrokeMode = 0x800;
inline constexpr uint32_t kSiteFlagNoSubmit = 0x1000;
inline constexpr uint32_t kSiteFlagNoToast = 0x2000;
inline constexpr uint32_t kSiteFlagNoStartIcon = 0x100000;

// Either anchor bit: the row carries an anchorId.
inline constexpr uint32_t kSiteFlagsWithAnchor =
    kSiteFlagAnchorById | kSiteFlagAnchorByClass;

inline constexpr uint32_t kDefaultSiteFlags = kSiteFlagFloatingPanel;
// A panel offset that was not given.
inline constexpr int32_t kUnsetPanelOffset = 65535;

// The part of a page in which a pair of login inputs is searched: the
// containers of one tag ("form", "div"...) and, except for "form", one id.
struct FieldArea {
  std::u16string tag;
  std::u16string id;

  bool operator==(const FieldArea&) const = default;
};

// The known names (id or name attribute, lowercased) of a user-id input and
// its password input.
struct FieldPair {
  std::u16string id_name;
  std::u16string pw_name;
  bool has_area = false;
  FieldArea area;

  bool operator==(const FieldPair&) const = default;
};

struct SiteEntry {
  // Ten-character site code, e.g. "ZZ12000000".
  std::u16string channel_code;
  // The table key, lowercased: a registrable domain, a host, or host and
  // path without query.
  std::u16string url_key;
  // Category code (decimal digits).
  std::u16string ctg_code;
  uint32_t flags = kDefaultSiteFlags;
  int32_t panel_offset_x = kUnsetPanelOffset;
  int32_t panel_offset_y = kUnsetPanelOffset;
  // Element id (kSiteFlagAnchorById) or class word (kSiteFlagAnchorByClass)
  // where the start icon goes; may be empty.
  std::u16string anchor_id;
  // How the submit control is found ("id", "class", "onclick" or another
  // attribute name) and the value compared; both empty when not given.
  std::u16string submit_attr;
  std::u16string submit_value;
  // Known input names; empty: the generic word lists apply.
  std::vector<FieldPair> field_pairs;

  bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
  bool operator==(const SiteEntry&) const = default;
};

}  // namespace corvane

#endif  // SIGNIN_SITE_ENTRY_H_
