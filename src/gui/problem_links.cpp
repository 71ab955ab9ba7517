/*
 * Finds database ids and web addresses in a problem's description and cuts the text into plain and
 * link segments, in reading order. BuildSourceLinkSegments drives the work:
 * FindNextSourceReference gives the earliest key that meets its condition, ParseSourceReference
 * its end and digits, and SourceReferenceUrl the address. SplitWebAddressSegments is the fallback
 * when that yields nothing. Positions are exchanged between an upper-cased copy and the text as
 * written, so both must keep the same length. Opening a link is a separate path that checks the
 * address before the desktop gets it.
 */
#include "gui/problem_links.h"
#include "gui/source_hosts.h"

#include <QChar>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cwchar>

#include "problem/text_utils.h"

namespace {

// Scheme, host and path-with-query of each database.
struct TSourceService {
    const char* m_scheme;
    const char* m_host;
    // The id goes between m_pathBefore and m_pathAfter: Pdb with id 1234 gives the query
    // PROBID='P1234'.
    const char* m_pathBefore;
    const char* m_pathAfter;
};

// Web has no service of its own and falls through to kComment; SourceReferenceUrl answers Web
// before it gets here.
const TSourceService& ServiceOf(TSourceKind kind) {
    static const TSourceService kYacpdb{"http", kYacpdbHost, "/?id=", ""};
    static const TSourceService kPdb{"https", kPdbHost, "/search.jsp?expression=PROBID='P", "'"};
    static const TSourceService kMeson{"http", kMesonHost, "/meson/pidsearch.pl?pid=", "&type=search"};
    static const TSourceService kSearch{"http", kProblemSearchSiteHost, "/search5.php?spalten=ProblemNr&search=", ""};
    static const TSourceService kCompetition{
        "https", kCompetitionSiteHost, "/en/competitions/standard/annual/annual.php?ELEMENT_ID=", ""};
    static const TSourceService kComment{"https", kCommentSiteHost, "/comment.pl?t=2&k=", ""};
    switch (kind) {
    case TSourceKind::YacpdbKey:
    case TSourceKind::Yacpdb:
        return kYacpdb;
    case TSourceKind::Pdb:
        return kPdb;
    case TSourceKind::Meson:
        return kMeson;
    case TSourceKind::Search:
        return kSearch;
    case TSourceKind::Competition:
        return kCompetition;
    case TSourceKind::Comment:
    case TSourceKind::Web:
        break;
    }
    return kComment;
}

struct TKey {
    TSourceKind m_kind;
    const wchar_t* m_text;
};
constexpr std::array<TKey, 8> kKeys = {{
    {TSourceKind::YacpdbKey, L"YACPDB="},
    {TSourceKind::Yacpdb, L"Y"},
    {TSourceKind::Pdb, L"P"},
    {TSourceKind::Meson, L"M"},
    {TSourceKind::Search, L"A"},
    {TSourceKind::Competition, L"S"},
    {TSourceKind::Comment, L"G"},
    {TSourceKind::Web, L"HTTP"},
}};

// Letters and digits of any script count here, while IsDigit takes only 0 to 9, so an id holds
// ASCII digits alone.
bool IsLetterOrDigit(wchar_t c) { return QChar::isLetterOrNumber(char32_t(c)); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Changes a to z only and one character for one, so a position found in the result is valid in the
// original too.
std::wstring UpperAscii(const std::wstring& text) {
    std::wstring upper = text;
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
    return upper;
}

bool IsWordStart(const std::wstring& text, size_t position) {
    return position == 0 || !IsLetterOrDigit(text[position - 1]);
}

// The position may equal the text's length (no match), but compare throws std::out_of_range beyond
// it.
bool HasAt(const std::wstring& text, size_t position, const wchar_t* what) {
    return text.compare(position, std::wcslen(what), what) == 0;
}

// A key counts only at the start of a word: P12 is taken in "see P12" but not in "XP12". The ids
// also need a digit right behind the key, so "Page" is no reference.
bool MeetsCondition(const TKey& key, const std::wstring& upper, size_t position, const std::wstring& original) {
    if (!IsWordStart(upper, position)) return false;
    const size_t behind = position + std::wcslen(key.m_text);
    switch (key.m_kind) {
    case TSourceKind::YacpdbKey:
        return behind < upper.size() && IsDigit(upper[behind]);
    case TSourceKind::Web:
        return HasAt(upper, behind, L"://") || HasAt(upper, behind, L"S://");
    default:
        // The single letters count only as written in upper case.
        return original[position] == key.m_text[0] && behind < upper.size() && IsDigit(upper[behind]);
    }
}

// A blank, comma, semicolon or colon ends the address, among others; a full stop still belongs to
// it.
bool IsAddressCharacter(wchar_t c) {
    return IsLetterOrDigit(c) || std::wstring_view(L"!#$%&'()*+-./=?_").find(c) != std::wstring_view::npos;
}

}  // namespace

TLinkSegment MakeLinkSegment(const std::wstring& text, const std::string& url, const std::wstring& extra) {
    return TLinkSegment{text, url, extra};
}

std::optional<TSourceReference> FindNextSourceReference(const std::wstring& upper, size_t start,
                                                        const std::wstring& original) {
    std::optional<TSourceReference> best;
    for (const TKey& key : kKeys) {
        for (size_t at = upper.find(key.m_text, start); at != std::wstring::npos;
             at = upper.find(key.m_text, at + 1)) {
            if (!MeetsCondition(key, upper, at, original)) continue;
            // Each key contributes its first valid hit, and the lowest position wins whatever the
            // key's order in the table: in "M5, P7" the P key finds 4 first, then the M key
            // replaces it with 0.
            if (!best || at < best->m_nPosition) best = TSourceReference{key.m_kind, at};
            break;
        }
    }
    return best;
}

TParsedSourceReference ParseSourceReference(const std::wstring& text, const TSourceReference& reference) {
    TParsedSourceReference parsed;
    size_t at = reference.m_nPosition;
    if (reference.m_kind == TSourceKind::Web) {
        const std::wstring upper = UpperAscii(text.substr(at, 8));
        if (HasAt(upper, 0, L"HTTP://"))
            at += 7;
        else if (HasAt(upper, 0, L"HTTPS://"))
            at += 8;
        else {
            parsed.m_nEnd = reference.m_nPosition + 1;
            return parsed;
        }
        while (at < text.size() && IsAddressCharacter(text[at])) ++at;
        parsed.m_nEnd = at;
        return parsed;
    }
    // Skips the key: YACPDB= has 7 characters, the others one.
    at += reference.m_kind == TSourceKind::YacpdbKey ? 7 : 1;
    while (at < text.size() && IsDigit(text[at])) {
        // The id keeps its digits as written, leading zeros included: P0012 gives m_sId 0012 and
        // m_nValue 12.
        parsed.m_sId += text[at];
        parsed.m_nValue = parsed.m_nValue * 10 + uint64_t(text[at] - L'0');
        ++at;
    }
    parsed.m_nEnd = at;
    return parsed;
}

std::string SourceReferenceUrl(TSourceKind kind, const std::wstring& id) {
    if (kind == TSourceKind::Web) return {};
    const TSourceService& service = ServiceOf(kind);
    if (*service.m_host == 0) return {};
    // The id is digits only; it is encoded all the same so that the address
    // can never carry anything but the id.
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdWString(id));
    return std::string(service.m_scheme) + "://" + service.m_host + service.m_pathBefore + encoded.toStdString() +
           service.m_pathAfter;
}

// Cuts the rest of the text link by link: "See P12 and M5" gives "See ", "P12", " and ", "M5".
// Each link ends behind its beginning, so rest shrinks on every cut and the loop ends. Without a
// link, segments stays empty even when the text is not.
bool BuildSourceLinkSegments(const std::wstring& text, TLinkSegments& segments) {
    segments.clear();
    std::wstring rest = text;
    size_t searchFrom = 0;
    for (;;) {
        const std::wstring upper = UpperAscii(rest);
        const std::optional<TSourceReference> reference = FindNextSourceReference(upper, searchFrom, rest);
        if (!reference) break;
        const TParsedSourceReference parsed = ParseSourceReference(rest, *reference);
        const size_t begin = reference->m_nPosition;
        const bool web = reference->m_kind == TSourceKind::Web;
        const bool made = web || !parsed.m_sId.empty();
        if (!made) {
            searchFrom = begin + 1;
            continue;
        }
        if (begin > 0) segments.push_back(MakeLinkSegment(rest.substr(0, begin), "", L""));
        const std::wstring linkText = rest.substr(begin, parsed.m_nEnd - begin);
        const std::string url = web ? WideToUtf8(linkText) : SourceReferenceUrl(reference->m_kind, parsed.m_sId);
        segments.push_back(MakeLinkSegment(linkText, url, L""));
        rest = rest.substr(parsed.m_nEnd);
        searchFrom = 0;
    }
    if (!segments.empty() && !rest.empty()) segments.push_back(MakeLinkSegment(rest, "", L""));
    return !segments.empty();
}

bool SplitWebAddressSegments(const std::wstring& text, TLinkSegments& segments) {
    segments.clear();
    const std::wstring upper = UpperAscii(text);
    const size_t plain = upper.find(L"HTTP://"), secure = upper.find(L"HTTPS://");
    // npos is the largest size_t, so the minimum is whichever prefix was found, or the earlier one
    // when both were.
    const size_t begin = std::min(plain, secure);
    if (begin == std::wstring::npos) return false;
    const size_t blank = text.find(L' ', begin);
    if (begin > 0) segments.push_back(MakeLinkSegment(text.substr(0, begin), "", L""));
    const std::wstring address = text.substr(begin, blank == std::wstring::npos ? std::wstring::npos : blank - begin);
    segments.push_back(MakeLinkSegment(address, WideToUtf8(address), L""));
    if (blank != std::wstring::npos) segments.push_back(MakeLinkSegment(text.substr(blank), "", L""));
    return true;
}

bool SegmentDescription(const std::wstring& text, TLinkSegments& segments) {
    if (BuildSourceLinkSegments(text, segments)) return true;
    return SplitWebAddressSegments(text, segments);
}

bool IsOpenableWebAddress(const std::string& url) {
    // The bytes of non-ASCII UTF-8 text are 0x80 and above; as negative chars they would count as
    // control characters, hence unsigned char.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    const QUrl parsed(QString::fromUtf8(url.data(), qsizetype(url.size())), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !parsed.host().isEmpty();
}

bool OpenWebAddress(const std::string& url) {
    // The check comes before the hook, so a test sees the same refusals as the desktop path.
    if (!IsOpenableWebAddress(url)) return false;
    if (g_openWebAddressHook) return g_openWebAddressHook(url);
    return QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), qsizetype(url.size())), QUrl::StrictMode));
}
