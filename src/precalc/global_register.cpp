// The register of one position type: storage forms, probes and writes,
// counts, file names.
#include "precalc/global_register.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "precalc/data_checksum.h"
#include "precalc/packed_buffer.h"
#include "problem/text_utils.h"

// Maps a position index to a stored mate length and back, whatever form the data has: an open disk
// file, two-bit states, plain elements, run-length blocks or a packed buffer. The type string set
// by a constructor drives everything else: SetUpFromTypeString derives the pawn flags, the board
// scheme and the index multipliers from it, and the counts and file names are worked out from it
// on request. Stored lengths are in moves, while probes answer in plies. Writers and readers of
// in-memory arrays meet through relaxed atomics; the disk form takes a lock instead.
uint8_t g_nMaxMemRatioForPrecalculatedData = 20;

// Seek and read of the disk-access form are one step for all registers.
std::mutex g_csRegisterDiskRead;

namespace {

// A mate in n moves takes 2n - 1 plies, so 3 gives 5; 0, no mate, stays 0 instead of becoming -1.
int16_t MovesToPlies(uint16_t v) { return v == 0 ? 0 : int16_t(uint16_t(2 * v - 1)); }

// Elements covered by one run-length block, which bounds the scan of a look-up: index 5000 lies in
// block 2 at place 904.
constexpr uint32_t kRunLengthBlock = 2048;

} // namespace

// A budget set on the register set wins over the share of physical memory. Dividing by 100 before
// multiplying keeps the product small at the cost of a few bytes.
uint64_t PrecalculatedDataMemoryQuota() {
    const uint64_t budget = g_globalRegisterSet.m_nMemoryBudget.load();
    if (budget != TGlobalRegisterSet::kBudgetFromOptions) return budget;
    return GetTotalPhysicalMemory() / 100 * MaxMemRatioForPrecalculatedData.load();
}

// ---- Construction ----

TGlobalRegister::TGlobalRegister(uint64_t typeCode) : m_nTypeCode(typeCode) {
    m_sType = PositionTypeStringOfCode(typeCode);
    m_bPawnsOn48Squares = 1;
    SetUpFromTypeString();
    // Four letters or more, that is six men with the kings, are kept as two-bit states instead of
    // lengths.
    m_bBitData = m_sType.size() >= 4;
}

TGlobalRegister::TGlobalRegister(uint64_t typeCode, const TChessboard& board, const std::set<int8_t>& fixedSquares)
    : m_nTypeCode(typeCode), m_setFixedSquares(fixedSquares) {
    TSquareList64 fixed{};
    for (int8_t s : fixedSquares)
        if (s >= 0 && s < 64 && fixed.m_nCount < 64) fixed.Insert(uint8_t(s));
    m_sType = board.BuildCustomPositionTypeString(fixed, false);
    m_bPawnsOn48Squares = 1;
    m_pSquareRemap = static_cast<uint8_t*>(std::malloc(64));
    if (!m_pSquareRemap) throw std::bad_alloc();
    uint8_t below = 0;
    // Free squares are renumbered without gaps, so that they can serve as digits of an index. With
    // squares 3 and 10 fixed, 5 becomes 4, 12 becomes 10, and the highest number is 61; fixed
    // squares get 255.
    for (int s = 0; s < 64; ++s) {
        if (m_setFixedSquares.count(int8_t(s))) {
            m_pSquareRemap[s] = 255;
            ++below;
        } else {
            m_pSquareRemap[s] = uint8_t(s - below);
        }
    }
    SetUpFromTypeString();
}

TGlobalRegister::TGlobalRegister() : m_bOmitPawnRanges(1) {}

TGlobalRegister::~TGlobalRegister() {
    if (m_pDiskFile) std::fclose(m_pDiskFile);
    // The array is released with free, so whatever is put into m_pData must come from malloc or
    // calloc. The files and the packed buffer are owned here too.
    std::free(m_pData);
    std::free(m_pSquareRemap);
    delete m_pPackedBuffer;
    if (m_pUpdateFile) std::fclose(m_pUpdateFile);
}

// Needs m_sType in place. Only the part before '+' describes free men; a pawn among them selects
// the half-board scheme, since pawns leave just the left-right mirror as a symmetry.
void TGlobalRegister::SetUpFromTypeString() {
    const size_t plus = m_sType.find('+');
    const size_t freePart = plus == std::string::npos ? m_sType.size() : plus;
    for (size_t i = 0; i < freePart && i < 8; ++i) m_abIsPawn[i] = m_sType[i] == 'P' || m_sType[i] == 'p';
    for (size_t i = 0; i < freePart; ++i) {
        if (m_sType[i] == 'P' || m_sType[i] == 'p') m_bHalfBoard = 1;
        if (m_sType[i] == 'X' || m_sType[i] == 'x') m_bHasX = 1;
    }
    m_apGroupMappings.resize(m_sType.size());
    m_anGroupSizes.resize(m_sType.size());
    m_anGroupCombinations.resize(m_sType.size());
    m_nLetters = uint8_t(std::min<size_t>(freePart, 8));
    for (unsigned i = 0; i < m_nLetters; ++i) m_aLetterCodes[i] = g_aPieceCodeOfLetter[uint8_t(m_sType[i])];
    // Has to come last: it reads the pawn flags, the half-board flag and the group mappings set up
    // above.
    ComputeIndexMultipliers(m_anIndexMultipliers);
}

// ---- Probes and writes ----

int16_t TGlobalRegister::IsMateByIndex(const TChessboard* pBoard) const {
    const uint64_t index = m_bHalfBoard ? GetPositionIndexHalfBoard(*pBoard) : GetPositionIndexTriangle(*pBoard);
    return ReadValueByIndex(index);
}

// An index beyond the data (a short file, an overflowing offset) answers
// unknown rather than reading past the array.
int16_t TGlobalRegister::ReadValueByIndex(uint64_t index) const {
    // Answers plies for stored lengths, but the raw state 0 to 3 for bit data, so callers must
    // know which form they probe.
    if (m_pDiskFile) {
        // Half the signed range leaves room for the multiplication by an element size of up to 2
        // without overflowing the file offset.
        if (index > (uint64_t(INT64_MAX) / 2)) return kPrecalcUnknown;
        uint8_t bytes[2] = {0, 0};
        {
            // Another thread moving the file position between seek and read would make this one
            // return a different element.
            std::lock_guard<std::mutex> guard(g_csRegisterDiskRead);
            if (fseeko(m_pDiskFile, off_t(index * m_nElementSize), SEEK_SET) != 0) return kPrecalcUnknown;
            if (std::fread(bytes, 1, m_nElementSize, m_pDiskFile) != m_nElementSize) return kPrecalcUnknown;
        }
        return MovesToPlies(uint16_t(bytes[0] | (m_nElementSize == 2 ? bytes[1] << 8 : 0)));
    }
    if (m_bBitData) {
        if (!m_pData || index >= m_nDataIndexCount) return kPrecalcUnknown;
        const uint8_t byte = std::atomic_ref<uint8_t>(m_pData[index / 4]).load(std::memory_order_relaxed);
        return int16_t((byte >> (2 * (index % 4))) & 3);
    }
    switch (m_nStorageKind) {
    case SK_PLAIN: {
        if (!m_pData || index >= m_nDataIndexCount) return kPrecalcUnknown;
        if (m_nElementSize == 2) {
            auto* p = reinterpret_cast<uint16_t*>(m_pData) + index;
            return MovesToPlies(std::atomic_ref<uint16_t>(*p).load(std::memory_order_relaxed));
        }
        const uint8_t v = std::atomic_ref<uint8_t>(m_pData[index]).load(std::memory_order_relaxed);
        return v == 255 ? kPrecalcUnknown : MovesToPlies(v);
    }
    case SK_RUN_LENGTH: return ReadRunLength(index);
    case SK_PACKED: {
        if (!m_pPackedBuffer) return kPrecalcUnknown;
        const uint16_t v = m_pPackedBuffer->GetElement(index, false);
        // A damaged block answers unknown at every look-up: said once.
        if (v == 255 && m_pPackedBuffer->TakeDamageNote()) ReportDamagedDataFile(m_loadedFile, m_sType);
        // In one-byte storage 255 is the unknown mark. In two-byte storage it is a real mate in
        // 255 moves, which is 2 * 255 - 1 = 509 plies.
        if (v == 255) return m_pPackedBuffer->GetElementSize() == 1 ? kPrecalcUnknown : int16_t(509);
        // Two-byte elements are signed: a negative one (the unknown mark) is given back as it is.
        if (int16_t(v) <= 0) return int16_t(v);
        return MovesToPlies(v);
    }
    default: throw std::string("Unknown random access buffer in TGlobalRegister::IsMateByIndex()");
    }
}

// Layout: total bytes, block count n, n block offsets (32-bit each) from the
// byte area at (n + 2) * 4. Everything read from the array is checked, so a
// damaged file answers unknown instead of reading past the array.
int16_t TGlobalRegister::ReadRunLength(uint64_t index) const {
    if (!m_pData || m_nRunLengthSize < 8) return kPrecalcUnknown;
    uint32_t header[2];
    std::memcpy(header, m_pData, 8);
    // The smaller of the stated and the actual size bounds all later reads. The 64-bit block count
    // keeps (blocks + 2) * 4 from wrapping.
    const uint64_t total = std::min<uint64_t>(header[0], m_nRunLengthSize);
    const uint64_t blocks = header[1];
    const uint64_t block = index / kRunLengthBlock;
    if (block >= blocks || (blocks + 2) * 4 > total) return kPrecalcUnknown;
    uint32_t offset;
    std::memcpy(&offset, m_pData + 8 + block * 4, 4);
    const uint64_t area = (blocks + 2) * 4;
    uint64_t p = area + offset;
    const uint32_t target = uint32_t(index % kRunLengthBlock);
    uint32_t pos = 0;
    uint8_t prev = 0, value = 0;
    // Bytes 0x80 to 0xFE repeat the value before them b - 0x80 + 1 times; others, 0xFF included,
    // are one element each. For 5, 0x83, 7 and target 4, the 5 fills place 0, the run moves pos
    // from 1 to 4 and answers 5, and the 7 is place 5. A run that opens a block repeats 0.
    for (;;) {
        if (p >= total) return kPrecalcUnknown;
        const uint8_t b = m_pData[p++];
        if (b >= 0x80 && b <= 0xFE) {
            pos += b - 0x80u;
            value = prev;
        } else {
            value = b;
        }
        if (pos >= target) break;
        prev = value;
        ++pos;
    }
    return MovesToPlies(value);
}

// Takes the stored form, not plies: a 3 written here is read back as 5. Bit data can only gain
// bits, so writing 0 changes nothing there. Outside the packed buffer, an index beyond the data is
// dropped silently.
void TGlobalRegister::SetMateByIndex(uint64_t index, int16_t value) {
    if (m_bBitData) {
        if (!m_pData || index >= m_nDataIndexCount) return;
        // One atomic OR stands for the bit-data lock around read, OR and write.
        std::atomic_ref<uint8_t>(m_pData[index / 4])
            .fetch_or(uint8_t((value & 3) << (2 * (index % 4))), std::memory_order_relaxed);
        return;
    }
    if (m_pPackedBuffer) {
        if (!m_pPackedBuffer->Update(index, uint16_t(value)))
            throw std::string(
                "Error (no mem.) in call to CRandomAccessPackedBufferBase::Update in TGlobalRegister::SetMateByIndex()");
        return;
    }
    if (!m_pData || index >= m_nDataIndexCount || m_nStorageKind != SK_PLAIN) return;
    if (m_nElementSize == 2)
        std::atomic_ref<uint16_t>(reinterpret_cast<uint16_t*>(m_pData)[index])
            .store(uint16_t(value), std::memory_order_relaxed);
    else
        std::atomic_ref<uint8_t>(m_pData[index]).store(uint8_t(value), std::memory_order_relaxed);
}

bool TGlobalRegister::AllocateData() {
    const uint64_t count = GetIndexCount();
    // Rounded up so that a last, partly used byte is counted: 5 indexes need 2 bytes.
    const uint64_t bytes = m_bBitData ? (count + 3) / 4 : count * m_nElementSize;
    if (count == 0 || bytes > PrecalculatedDataMemoryQuota() || bytes > SIZE_MAX) return false;
    // Zeroed memory means open in bit data, but in elements 0 means no mate. Elements need the
    // 0x7F mark before a generation, or the White loop passes them by.
    auto* p = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
    if (!p) return false;
    // The old array goes only once the new one exists, so a refused or failed allocation leaves
    // the register as it was.
    std::free(m_pData);
    m_pData = p;
    m_nDataIndexCount = count;
    m_nStorageKind = SK_PLAIN;
    return true;
}

// ---- Counts ----

uint8_t TGlobalRegister::GetManCount() const {
    // A plain type leaves out the two kings, hence + 2. A custom one counts its letters less the
    // four characters of each range, plus the fixed squares: "Kkp(e6)" with one fixed square gives
    // 7 - 4 + 1 = 4.
    const size_t plus = m_sType.find('+');
    if (plus == std::string::npos && m_setFixedSquares.empty()) return uint8_t(m_sType.size() + 2);
    const size_t freePart = plus == std::string::npos ? m_sType.size() : plus;
    const size_t ranges = size_t(std::count(m_sType.begin(), m_sType.begin() + long(freePart), '('));
    return uint8_t(freePart - 4 * ranges + m_setFixedSquares.size());
}

namespace {

// Radix of a ranged black pawn whose top is `top`: the top and the free
// squares below it down the file.
uint64_t RangeRadix(int top, const std::set<int8_t>& fixed) {
    // A fixed square ends the walk, since a pawn cannot pass it. From top 44 with square 20 fixed,
    // 36 and 28 are added, giving 3.
    uint64_t radix = 1;
    for (int s = top - 8; s > 0 && !fixed.count(int8_t(s)); s -= 8) ++radix;
    return radix;
}

// Square named by two characters ("e6"); kNoSquare when they name none.
uint8_t ParseSquare(const std::string& text, size_t pos) {
    if (pos + 1 >= text.size()) return kNoSquare;
    const int file = text[pos] - 'a', rank = text[pos + 1] - '1';
    return IsOnBoard(file, rank) ? SquareOf(file, rank) : kNoSquare;
}

uint64_t IntPower(uint64_t base, unsigned e) {
    uint64_t r = 1;
    while (e--) r *= base;
    return r;
}

} // namespace

// Custom types multiply the free squares, or the range's radix, for each free man. An unreadable
// range gives 0, which AllocateData refuses.
uint64_t TGlobalRegister::GetIndexCount() const {
    const size_t plus = m_sType.find('+');
    if (plus != std::string::npos || !m_setFixedSquares.empty()) {
        const size_t freePart = plus == std::string::npos ? m_sType.size() : plus;
        const uint64_t squares = 64 - m_setFixedSquares.size();
        uint64_t count = 1;
        for (size_t i = 0; i < freePart; ++i) {
            if (i + 1 < freePart && m_sType[i + 1] == '(') {
                const uint8_t top = ParseSquare(m_sType, i + 2);
                if (top == kNoSquare) return 0;
                count *= RangeRadix(top, m_setFixedSquares);
                i += 4;
            } else {
                count *= squares;
            }
        }
        return count;
    }
    const bool pawns = m_sType.find_first_of("pP") != std::string::npos || m_bHasX;
    // One king has 32 or 10 squares after mirroring and each other man 64: "QR" gives 10 * 64 * 64
    // * 64 = 2621440. Each pawn then turns one factor 64 into 48, so "P" gives 131072 * 3 / 4 =
    // 98304.
    uint64_t count = (pawns ? 32 : 10) * IntPower(64, unsigned(GetManCount() - 1));
    if (m_bHalfBoard && m_bPawnsOn48Squares)
        for (char c : m_sType)
            if (c == 'p' || c == 'P') count = count * 3 / 4;
    if (m_bHasX) count /= 8;
    if (m_bGroupsIndexed)
        for (size_t i = 0; i < m_apGroupMappings.size(); ++i)
            if (m_apGroupMappings[i]) {
                // Replaces the separate factors of like men by the number of their combinations:
                // for two officers with 2016 combinations, 4096 becomes 2016.
                const unsigned size = m_anGroupSizes[i];
                count = count / IntPower(m_abIsPawn[i] ? 48 : 64, size) * m_apGroupMappings[i]->GetCombinationCount();
            }
    return count;
}

uint64_t TGlobalRegister::GetMemoryUsage() const {
    if (m_pDiskFile) return 0;
    const bool custom = !m_setFixedSquares.empty() || m_sType.find('+') != std::string::npos;
    if (!custom && m_sType.size() + 2 >= 5) {
        switch (m_nStorageKind) {
        case SK_RUN_LENGTH: return m_nRunLengthSize;
        case SK_PACKED: return m_pPackedBuffer ? m_pPackedBuffer->GetMemoryUsage() : 0;
        case SK_PLAIN: return m_bBitData ? GetIndexCount() / 4 : GetIndexCount();
        default: break;
        }
    }
    return GetIndexCount();
}

// Builds the place values of a mixed-radix number, last man lowest. For "QR" the letters get 40960
// and 640 and the two last places 10 and 1; 40960 * 64 is again the 2621440 of GetIndexCount.
// Custom types leave the array untouched.
void TGlobalRegister::ComputeIndexMultipliers(uint64_t* m) const {
    if (m_sType.find('+') != std::string::npos) return;
    const int men = int(std::min<size_t>(m_sType.size(), 6)) + 2;
    const uint64_t kingRadix = m_bHalfBoard ? 32 : 10;
    for (int i = 0; i < men; ++i) m[i] = 1;
    for (int i = 0; i < men - 1; ++i) m[i] = kingRadix;
    for (int i = 0; i < men - 2; ++i) m[i] *= 64;
    for (int pos = men - 4; pos >= 0;) {
        if (m_bGroupsIndexed && m_sType[size_t(pos)] == m_sType[size_t(pos) + 1]) {
            // Like men form one digit, so only the men before the group are multiplied by its
            // combinations. For "QRR" with 2016 pairs, both rooks keep 640 and the queen gets
            // 1290240. Going on at j - 2 next applies the radix of man j - 1.
            int j = pos;
            while (j > 0 && m_sType[size_t(j) - 1] == m_sType[size_t(pos)]) --j;
            if (m_apGroupMappings[size_t(j)]) {
                const uint64_t c = m_apGroupMappings[size_t(j)]->GetCombinationCount();
                for (int i = 0; i < j; ++i) m[i] *= c;
                pos = j - 2;
                continue;
            }
        }
        const uint64_t radix = m_abIsPawn[pos + 1] ? 48 : 64;
        for (int i = 0; i <= pos; ++i) m[i] *= radix;
        --pos;
    }
}

// Fills one flag per letter before '+', so the caller's array must have room for that many; the
// result is the number of pawns.
uint8_t TGlobalRegister::GetPawnFlags(uint8_t* pFlags) const {
    uint8_t n = 0;
    for (size_t i = 0; i < m_sType.size() && m_sType[i] != '+'; ++i) {
        pFlags[i] = m_sType[i] == 'P' || m_sType[i] == 'p';
        n = uint8_t(n + pFlags[i]);
    }
    return n;
}

// ---- File names ----

namespace {

const char* PackingExtension(int kind) {
    switch (kind) {
    case 1: return ".lz4";
    case 2: return ".packed.lzw";
    case 3: return ".packed.lz4";
    default: return "";
    }
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::filesystem::path TGlobalRegister::GetFileName(int packingKind, bool bDetails, bool bAlternativePath) const {
    const std::string extension = PackingExtension(packingKind);
    if (!m_wsFileName.empty()) {
        std::filesystem::path name = GetStartupDirectory() / m_wsFileName;
        // An explicit name without the wanted packing extension is altered, so that a file of
        // another form is not taken for a packed one.
        if (!extension.empty() && !EndsWith(name.string(), extension)) name += "_SKIPTHIS";
        return name;
    }
    const std::string base = GetTypeFileNamePart(m_sType) + ".precalc" + (bDetails ? ".details" : "") + extension;
    const bool custom = !m_setFixedSquares.empty() || m_sType.find('+') != std::string::npos;
    if (custom) return GetStartupDirectory() / "CustomPrecalc" / base;
    std::filesystem::path dir;
    if (bAlternativePath) {
        // An empty path tells the caller that no alternative directory is set.
        if (PrecalcPath.empty()) return {};
        dir = std::filesystem::path(PrecalcPath);
    } else {
        dir = GetStartupDirectory() / "Precalc";
    }
    const std::filesystem::path sub =
        dir / (std::to_string(m_sType.size() + 2) + "pieces" + (m_bHalfBoard ? "+pawns" : "-pawns"));
    // A folder such as "5pieces+pawns" is used only if it exists; otherwise the files are expected
    // directly in the directory above.
    if (IsDirectoryCached(sub)) dir = sub;
    return dir / base;
}

bool GetPackedFileName(const std::filesystem::path& source, std::filesystem::path& out, bool bLzw) {
    const std::string extension = bLzw ? ".packed.lzw" : ".packed.lz4";
    const std::string text = source.string();
    if (text.find(".LZ4") != std::string::npos) {
        const size_t dot = text.rfind('.');
        out = text.substr(0, dot) + extension;
    } else {
        // The old extension stays in the name: "a.precalc" becomes "a.precalc.packed.lz4".
        out = text + extension;
    }
    return true;
}

// The first answer holds for the whole run, so a directory created later goes unnoticed. The lock
// is not held during the disk look-up; if two threads ask at once, emplace keeps the first entry
// and both return it.
bool IsDirectoryCached(const std::filesystem::path& path) {
    static std::mutex lock;
    static std::map<std::string, bool> cache;
    const std::string key = path.string();
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = cache.find(key);
        if (it != cache.end()) return it->second;
    }
    std::error_code error;
    const bool exists = std::filesystem::is_directory(path, error);
    std::lock_guard<std::mutex> guard(lock);
    return cache.emplace(key, exists).first->second;
}

// Gives 0 to 255, or -1 when the file cannot be opened, is empty or fails to read.
int ReadFirstByteOfFile(const std::filesystem::path& name) {
    std::FILE* f = OpenOwnFile(name, TOwnAccess::Read);
    if (!f) return -1;
    const int c = std::fgetc(f);
    std::fclose(f);
    return c == EOF ? -1 : c;
}

void ThrowNotImplemented() { throw std::string("Not implemented yet!!!"); }

// Reads groups of a letter and its squares: "+Ra1h1+kc8" places two white rooks and a black king.
// On false the men placed so far remain in squares and list, so the caller must discard both.
bool TGlobalRegister::PlaceFixedMen(uint8_t* squares, TSquareList& list) const {
    size_t pos = m_sType.find('+');
    if (pos == std::string::npos) return false;
    while (pos < m_sType.size()) {
        if (m_sType[pos] != '+' || pos + 1 >= m_sType.size()) return false;
        const char letter = m_sType[pos + 1];
        const uint8_t kind = g_aPieceCodeOfLetter[uint8_t(letter)] & 0x1F;
        if (!kind) return false;
        // The kind comes from the low five bits of the table's code, the colour from the letter's
        // case.
        const uint8_t code = uint8_t(kind | (letter >= 'A' && letter <= 'Z' ? WHITE : BLACK));
        pos += 2;
        while (pos < m_sType.size() && m_sType[pos] != '+') {
            const uint8_t square = ParseSquare(m_sType, pos);
            // A repeated square is refused because a second man would overwrite the first, and the
            // count is checked before the list is written to.
            if (square == kNoSquare || list.Contains(square) || list.m_nCount >= 23) return false;
            list.m_aSquares[list.m_nCount++] = square;
            squares[square] = code;
            pos += 2;
        }
    }
    return true;
}

