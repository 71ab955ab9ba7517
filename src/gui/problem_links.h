// Problem-source references in a description (database ids and web
// addresses) cut into plain and link segments, and the safe opening of a
// link's web address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One piece of a description: plain text (empty address) or a link.
struct TLinkSegment {
    std::wstring m_sText;
    std::string m_sUrl;
    // The line fitting keeps the full text of a plain segment it shortened here.
    std::wstring m_sExtra;
};
using TLinkSegments = std::vector<TLinkSegment>;

TLinkSegment MakeLinkSegment(const std::wstring& text, const std::string& url, const std::wstring& extra);

// The reference kinds, in the order they are looked for.
enum class TSourceKind : uint8_t { YacpdbKey, Yacpdb, Pdb, Meson, Search, Competition, Comment, Web };

struct TSourceReference {
    TSourceKind m_kind = TSourceKind::Web;
    size_t m_nPosition = 0;
};

struct TParsedSourceReference {
    std::wstring m_sId;
    uint64_t m_nValue = 0;
    size_t m_nEnd = 0;
};

// The earliest reference at or after `start`; `upper` is the upper-cased
// description, `original` the description as written (the single-letter keys
// count only when written in upper case).
std::optional<TSourceReference> FindNextSourceReference(const std::wstring& upper, size_t start,
                                                        const std::wstring& original);
TParsedSourceReference ParseSourceReference(const std::wstring& text, const TSourceReference& reference);
// The web address of a database reference (empty for a web address).
std::string SourceReferenceUrl(TSourceKind kind, const std::wstring& id);

// Cuts the description by every reference kind; true when a segment was made.
bool BuildSourceLinkSegments(const std::wstring& text, TLinkSegments& segments);
// Cuts the description around its first web address only.
bool SplitWebAddressSegments(const std::wstring& text, TLinkSegments& segments);
// BuildSourceLinkSegments, else SplitWebAddressSegments; false without links.
bool SegmentDescription(const std::wstring& text, TLinkSegments& segments);

// True for an address with the http or https scheme and a host.
bool IsOpenableWebAddress(const std::string& url);
// Opens an http or https address in the desktop's browser; anything else is
// refused (false). Tests set the hook, which then gets the address instead.
bool OpenWebAddress(const std::string& url);
inline std::function<bool(const std::string&)> g_openWebAddressHook;
