/*
 * Turns boards into FEN text and back, explains why a text is refused, and measures how far a
 * board stands from a wanted placement. Strict reading goes through ReadPlacement, which fills a
 * local array of 64 squares; only a complete one is copied to a board, where the set-up then
 * judges the position. The distance works on text instead: the board is written out, the wanted
 * placement is mirrored or shifted as a string, and both are expanded by the lenient
 * ExpandPlacementRank. Refusals travel as false, as a ChessException or as a thrown std::string,
 * so the readers catch all of them.
 */
#include "problem/fen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_exception.h"
#include "problem/move_notation.h"
#include "problem/scratch_board.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

char FenLetter(uint8_t code) {
    char letter;
    // The low five bits hold the kind of piece; the colour bits above them only decide the
    // letter's case.
    switch (code & 0x1F) {
    case PK_KING: letter = 'K'; break;
    case PK_QUEEN: letter = 'Q'; break;
    case PK_ROOK: letter = 'R'; break;
    case PK_BISHOP: letter = 'B'; break;
    case PK_KNIGHT: letter = 'N'; break;
    case PK_PAWN: letter = 'P'; break;
    default: letter = 'E'; break;
    }
    return (code & BLACK) ? char(letter - 'A' + 'a') : letter;
}

// Writes the placement and returns the end of it (no terminator).
char* WritePlacement(const TChessboard& board, char* p) {
    // FEN starts with the eighth rank, while square numbers start with the first, so the ranks are
    // walked downwards.
    for (int rank = 7; rank >= 0; --rank) {
        int run = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t code = board.m_aSquares[SquareOf(file, rank)];
            if (!code) {
                ++run;
                continue;
            }
            // A run of empty squares is written only when a man or the end of the rank closes it:
            // a lone pawn on the e-file gives "4P3".
            if (run) *p++ = char('0' + run);
            run = 0;
            *p++ = FenLetter(code);
        }
        if (run) *p++ = char('0' + run);
        if (rank) *p++ = '/';
    }
    return p;
}

// The en passant target square of the last move, or kNoSquare.
uint8_t EnPassantSquare(const TChessboard& board) {
    // A position without a parent has no last move to judge by.
    if (!board.m_pParent) return kNoSquare;
    const uint8_t from = board.m_move.m_nFrom, to = board.m_move.m_nTo;
    // Anything above 63 is no square and must not index the board below.
    if (from > 63 || to > 63) return kNoSquare;
    // The side to move tells who moved last: with White to move it was Black, whose double step
    // goes down 16 squares.
    const bool doubleStep = board.IsWhiteToMove()
                                ? board.m_aSquares[to] == BP && from == to + 16
                                : board.m_aSquares[to] == WP && from + 16 == to;
    // The target is the square jumped over: e7-e5 is 52 to 36, and (52 + 36) / 2 = 44 is e6. It is
    // given whether or not a pawn could capture there.
    return doubleStep ? uint8_t((from + to) / 2) : kNoSquare;
}

// The fields after the placement: " w KQkq e3 0 <number>".
void WriteOtherFields(const TChessboard& board, char* p, size_t room, int moveNumber) {
    // Four letters and the terminator fill this exactly.
    char castling[5];
    char* c = castling;
    const uint8_t rights = CastlingRightsOf(board);
    if (rights & CR_WHITE_KING) *c++ = 'K';
    if (rights & CR_WHITE_QUEEN) *c++ = 'Q';
    if (rights & CR_BLACK_KING) *c++ = 'k';
    if (rights & CR_BLACK_QUEEN) *c++ = 'q';
    if (c == castling) *c++ = '-';
    *c = '\0';
    char enPassant[3] = "-";
    const uint8_t ep = EnPassantSquare(board);
    if (ep != kNoSquare) {
        enPassant[0] = char('a' + FileOf(ep));
        enPassant[1] = char('1' + RankOf(ep));
        enPassant[2] = '\0';
    }
    // The half-move clock is not derived from the board; it is written as 0.
    std::snprintf(p, room, " %c %s %s 0 %d", board.IsWhiteToMove() ? 'w' : 'b', castling, enPassant, moveNumber);
}

int ComputedMoveNumber(const TChessboard& board) {
    // Two plies make one move: with 5 plies at the root and 3 left, (5 - 3) / 2 + 1 = 2. With 4
    // left the division rounds down and the number is still 1.
    return (int(board.m_shPliesAtRoot) - int(board.m_shPliesLeft)) / 2 + 1;
}

// The local board of a placement; false for anything but 8 ranks of 8 squares.
// Throws std::string for a letter that is no figure letter.
bool ReadPlacement(const std::string& placement, uint8_t squares[64]) {
    if (placement.empty() || placement.find('{') != std::string::npos ||
        placement.find('/') == std::string::npos)
        return false;
    std::memset(squares, 0, 64);
    // Here rank counts from the top of the board, as the text does; 7 - rank turns it into the
    // board's own rank when a square is stored.
    int rank = 0, file = 0;
    for (char c : placement) {
        if (c == '/') {
            // A rank must be full before its slash, and an eighth slash would open a ninth rank.
            if (file != 8 || ++rank >= 8) return false;
            file = 0;
        } else if (IsAsciiDigit(c)) {
            if (c == '0' || c == '9') return false;
            file += c - '0';
            // A run may end exactly at the edge but not pass it: "p8" would reach 9 and is
            // refused.
            if (file > 8) return false;
        } else if (IsAsciiLetter(c)) {
            const uint8_t kind = FigureLetterToKind(c);
            if (file >= 8) return false;
            squares[SquareOf(file, 7 - rank)] = uint8_t((IsLowerLetter(c) ? BLACK : WHITE) | kind);
            ++file;
        } else {
            return false;
        }
    }
    // The last rank has no slash to check it, so its length and the number of ranks are tested
    // here.
    return rank == 7 && file == 8;
}

// Index just past the blanks from `pos`; npos stays npos.
size_t SkipBlanks(const std::string& text, size_t pos) {
    // Passing npos through lets SetupFromFEN chain its field searches without testing after each
    // one.
    if (pos == std::string::npos) return pos;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return pos;
}

std::vector<std::string> SplitRanks(const std::string& placement) {
    std::vector<std::string> ranks;
    size_t start = 0;
    for (;;) {
        size_t slash = placement.find('/', start);
        // Empty parts are kept, so JoinRanks restores the same number of slashes.
        ranks.push_back(placement.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return ranks;
        start = slash + 1;
    }
}

std::string JoinRanks(const std::vector<std::string>& ranks) {
    std::string out;
    for (size_t i = 0; i < ranks.size(); ++i) {
        if (i) out += '/';
        out += ranks[i];
    }
    return out;
}

int CountPieceCharacters(const std::string& text, size_t first, size_t last) {
    int n = 0;
    for (size_t i = first; i < last && i < text.size(); ++i)
        if (!IsAsciiDigit(text[i]) && text[i] != '/') ++n;
    return n;
}

// One file to the right: an empty square enters on a, the square on h leaves.
void ShiftRankRight(std::string& rank, int& lost) {
    // A rank that is one single run looks the same after a shift, so "8" is left alone.
    if (rank.empty() || (rank.size() == 1 && IsAsciiDigit(rank[0]))) return;
    char& lead = rank.front();
    // The rank is one square too long after this step, and its tail then gives one up: "1p6"
    // becomes "2p6" and then "2p5"; "p7" becomes "1p7" and then "1p6".
    if (IsAsciiDigit(lead))
        lead = char(std::min(lead + 1, int('8')));
    else
        rank.insert(rank.begin(), '1');
    char& trail = rank.back();
    if (!IsAsciiDigit(trail)) {
        rank.pop_back();
        // Counts are added to the caller's total, which the shift of the whole placement clears
        // before its first rank.
        ++lost;
    } else if (trail <= '1') {
        // A run of one disappears entirely, since a '0' is no valid run.
        rank.pop_back();
    } else {
        --trail;
    }
}

// One file to the left: the square on a leaves, an empty square enters on h.
void ShiftRankLeft(std::string& rank, int& lost) {
    if (rank.empty() || (rank.size() == 1 && IsAsciiDigit(rank[0]))) return;
    char lead = rank.front();
    // The square on a goes first and the h side is filled afterwards: "1p6" becomes "p6" and then
    // "p7".
    if (!IsAsciiDigit(lead)) {
        rank.erase(rank.begin());
        ++lost;
    } else if (lead <= '1') {
        rank.erase(rank.begin());
    } else {
        --rank.front();
    }
    // A rank text of a single man is now empty, and back() must not be called on an empty string.
    if (rank.empty()) {
        rank = "1";
        return;
    }
    char& trail = rank.back();
    if (IsAsciiDigit(trail))
        trail = char(std::min(trail + 1, int('8')));
    else
        rank += '1';
}

std::string MirrorPlacement(const std::string& placement) {
    std::vector<std::string> ranks = SplitRanks(placement);
    // Reversing the characters mirrors the files because each run is a single digit: "2p5" becomes
    // "5p2".
    for (std::string& rank : ranks) std::reverse(rank.begin(), rank.end());
    return JoinRanks(ranks);
}

int DirectDistance(const std::string& own, const std::string& other) {
    int distance = 0;
    // Indexed by piece code: men standing where the other side has an empty square.
    int extraOwn[256] = {}, extraOther[256] = {};
    size_t a = 0, b = 0;
    for (int rank = 0; rank < 8; ++rank) {
        uint8_t x[8], y[8];
        a = ExpandPlacementRank(own, a, x);
        b = ExpandPlacementRank(other, b, y);
        for (int file = 0; file < 8; ++file) {
            if (x[file] == y[file]) continue;
            ++distance;
            if (x[file] && !y[file]) ++extraOwn[x[file]];
            if (y[file] && !x[file]) ++extraOther[y[file]];
        }
    }
    static constexpr uint8_t kCodes[12] = {WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN, BP};
    // A man that only stands elsewhere has counted twice, once on each square. A knight on e4 here
    // and on f6 there gives 2, less the matched pair, so 1. A man replaced by a different one on
    // the same square stays at 1.
    for (uint8_t code : kCodes) distance -= std::min(extraOwn[code], extraOther[code]);
    return distance;
}

} // namespace

uint8_t CastlingRightsOf(const TChessboard& board) {
    const uint8_t* sq = board.m_aSquares;
    uint8_t rights = 0;
    struct Side {
        uint8_t king, rook, kingSquare, kingCorner, queenCorner, kingRight, queenRight;
    };
    // Squares are numbered from a1 = 0, so 4, 7 and 0 are e1, h1 and a1, and 60, 63 and 56 the
    // same files on the eighth rank.
    static constexpr Side kSides[2] = {{WK, WR, 4, 7, 0, CR_WHITE_KING, CR_WHITE_QUEEN},
                                       {BK, BR, 60, 63, 56, CR_BLACK_KING, CR_BLACK_QUEEN}};
    for (const Side& s : kSides) {
        // A king that is away from home, or has moved since the root, costs both rights at once; a
        // rook costs only the right on its own side.
        if (sq[s.kingSquare] != s.king || !board.IsSquareUntouchedSinceRoot(s.kingSquare)) continue;
        if (sq[s.kingCorner] == s.rook && board.IsSquareUntouchedSinceRoot(s.kingCorner)) rights |= s.kingRight;
        if (sq[s.queenCorner] == s.rook && board.IsSquareUntouchedSinceRoot(s.queenCorner)) rights |= s.queenRight;
    }
    return rights;
}

char* ToFEN(const TChessboard& board, char* buffer, bool bPlacementOnly, uint16_t moveNumber) {
    char* p = WritePlacement(board, buffer);
    *p = '\0';
    if (!bPlacementOnly) {
        const size_t used = size_t(p - buffer);
        // Writing starts on the terminator just set, and the room passed on is what the placement
        // left of the buffer.
        WriteOtherFields(board, p, kFenBufferSize - used, moveNumber ? int(moveNumber) : ComputedMoveNumber(board));
    }
    return buffer;
}

std::string ToFENString(const TChessboard& board, bool bPlacementOnly) {
    char buffer[kFenBufferSize];
    return ToFEN(board, buffer, bPlacementOnly, 0);
}

void SetUpInitialGamePosition(TChessboard& start) {
    static constexpr uint8_t kWhiteOfficers[8] = {WR, WN, WB, WQ, WK, WB, WN, WR};
    std::memset(start.m_aSquares, 0, 64);
    for (int file = 0; file < 8; ++file) {
        start.m_aSquares[file] = kWhiteOfficers[file];
        start.m_aSquares[8 + file] = WP;
        start.m_aSquares[48 + file] = BP;
        // Flipping both colour bits turns the white officer into the black one of the same kind.
        start.m_aSquares[56 + file] = uint8_t(kWhiteOfficers[file] ^ (WHITE | BLACK));
    }
}

bool SetupFromFEN(TChessboard& board, const std::string& text, bool& bCastlingFlag, bool& bEnPassantFlag) {
    bCastlingFlag = false;
    const size_t firstBlank = text.find(' ');
    // A bare placement says nothing about castling, so it counts as granting everything and cannot
    // raise the castling flag.
    uint8_t granted = CR_WHITE_KING | CR_WHITE_QUEEN | CR_BLACK_KING | CR_BLACK_QUEEN;
    bool enPassant = false;
    if (firstBlank != std::string::npos) {
        granted = 0;
        // The letters are looked for in the whole rest of the text; the side letters w and b and
        // the files a to h are none of the four.
        for (size_t i = firstBlank + 1; i < text.size(); ++i) {
            switch (text[i]) {
            case 'K': granted |= CR_WHITE_KING; break;
            case 'Q': granted |= CR_WHITE_QUEEN; break;
            case 'k': granted |= CR_BLACK_KING; break;
            case 'q': granted |= CR_BLACK_QUEEN; break;
            default: break;
            }
        }
        const size_t side = SkipBlanks(text, firstBlank);
        // Each search starts one past the first character of the field before. When a field is
        // missing, npos runs through to the end and no en passant is reported.
        const size_t castlingBlank = side < text.size() ? text.find(' ', side + 1) : std::string::npos;
        const size_t castling = SkipBlanks(text, castlingBlank);
        const size_t epBlank =
            castling != std::string::npos && castling < text.size() ? text.find(' ', castling + 1) : std::string::npos;
        if (epBlank != std::string::npos) {
            const size_t ep = SkipBlanks(text, epBlank);
            enPassant = ep >= text.size() || text[ep] != '-';
        }
    }

    const std::string placement = text.substr(0, firstBlank);
    try {
        uint8_t squares[64];
        if (!ReadPlacement(placement, squares)) return false;
        // From here on the board's squares are replaced, even if the set-up then refuses them and
        // the result is false. An unreadable placement leaves the board as it was.
        std::memcpy(board.m_aSquares, squares, 64);
        board.SetUpFromSquares(true);
    } catch (...) {
        return false;
    }

    // Must follow the set-up, as the rights are read from the new squares. With kings and rooks at
    // home and "-" in the text, all four rights are ungranted and the flag is set.
    if (CastlingRightsOf(board) & ~granted) bCastlingFlag = true;
    if (enPassant) bEnPassantFlag = true;
    return true;
}

namespace {

std::string SquareName(int square) { return {char('a' + FileOf(square)), char('1' + RankOf(square))}; }

} // namespace

std::string IllegalPositionRule(const uint8_t squares[64], bool whiteToMove) {
    // Index 0 counts White, index 1 Black.
    int kings[2] = {}, men[2] = {};
    for (int square = 0; square < 64; ++square) {
        const uint8_t code = squares[square];
        switch (code) {
        case WK: case WQ: case WR: case WB: case WN: case WP:
        case BK: case BQ: case BR: case BB: case BN: case BP: break;
        default: continue; // the set-up skips marked pieces too
        }
        const int side = (code & WHITE) ? 0 : 1;
        ++men[side];
        if ((code & 0x1F) == PK_KING) ++kings[side];
        // The scan runs from a1 upwards and returns at once, so a misplaced pawn is named before
        // any king count, and the lowest such square is the one reported.
        if ((code == WP || IsBlackPawnKind(code)) && (RankOf(square) == 0 || RankOf(square) == 7)) {
            const std::string at = SquareName(square);
            return SelectTextByLanguage("Pion na pierwszej lub ósmej linii: " + at + ".",
                                        "A pawn on the first or eighth rank: " + at + ".",
                                        "Пішак на першій або восьмій горизонталі: " + at + ".");
        }
    }
    if (kings[0] == 0) return SelectTextByLanguage("Brak białego króla.", "No white king.", "Немає білого короля.");
    if (kings[0] > 1)
        return SelectTextByLanguage("Więcej niż jeden biały król.", "More than one white king.",
                                    "Більше ніж один білий король.");
    if (kings[1] == 0) return SelectTextByLanguage("Brak czarnego króla.", "No black king.", "Немає чорного короля.");
    if (kings[1] > 1)
        return SelectTextByLanguage("Więcej niż jeden czarny król.", "More than one black king.",
                                    "Більше ніж один чорний король.");
    // The set-up works on a scratch board, so finding the checks leaves the caller's squares
    // alone.
    TScratchBoard scratch;
    std::memcpy(scratch.board.m_aSquares, squares, 64);
    // Each side has exactly one king by now and no pawn stands on an edge rank, so a refusal is
    // reported as the remaining rule.
    if (!scratch.board.TrySetUpFromSquares(true))
        return SelectTextByLanguage("Oba króle są szachowane.", "Both kings are in check.",
                                    "Обидва королі під шахом.");
    // A checker square of 255 means that the king is not in check.
    if (whiteToMove && scratch.board.m_nBlackChecker != 255)
        return SelectTextByLanguage("Czarny król jest szachowany, a ruch mają białe.",
                                    "The black king is in check with White to move.",
                                    "Чорний король під шахом, а хід білих.");
    if (!whiteToMove && scratch.board.m_nWhiteChecker != 255)
        return SelectTextByLanguage("Biały król jest szachowany, a ruch mają czarne.",
                                    "The white king is in check with Black to move.",
                                    "Білий король під шахом, а хід чорних.");
    for (int side = 0; side < 2; ++side) {
        // Sixteen men are still allowed, 17 are not. This comes last, so a board that also has two
        // white kings is reported for the kings.
        if (men[side] <= 16) continue;
        const std::string count = std::to_string(men[side]);
        return side == 0 ? SelectTextByLanguage("Białe mają więcej niż 16 bierek: " + count + ".",
                                                "White has more than 16 men: " + count + ".",
                                                "У білих більше ніж 16 фігур: " + count + ".")
                         : SelectTextByLanguage("Czarne mają więcej niż 16 bierek: " + count + ".",
                                                "Black has more than 16 men: " + count + ".",
                                                "У чорних більше ніж 16 фігур: " + count + ".");
    }
    return {};
}

std::string FenPositionRule(const std::string& text, bool whiteToMove) {
    uint8_t squares[64];
    try {
        // An unreadable placement and a legal position both give an empty text; a caller that must
        // tell them apart has to read the placement itself.
        if (!ReadPlacement(text.substr(0, text.find(' ')), squares)) return {};
    } catch (...) {
        return {};
    }
    return IllegalPositionRule(squares, whiteToMove);
}

std::string ImproperFenText(const std::string& text, bool whiteToMove) {
    const std::string rule = FenPositionRule(text, whiteToMove);
    return rule.empty() ? std::string(kImproperFenCode) : std::string(kImproperFenCode) + "\n" + rule;
}

std::string FenRefusalReason(const std::string& text) {
    const std::string placement = text.substr(0, text.find(' '));
    try {
        uint8_t squares[64];
        if (!ReadPlacement(placement, squares)) return kImproperFenCode;
        TScratchBoard scratch;
        std::memcpy(scratch.board.m_aSquares, squares, 64);
        scratch.board.SetUpFromSquares(true);
        return {};
    } catch (const ChessException& e) {
        // The rule names the fault in the user's language; the set-up's own
        // message would only say it again.
        const std::string rule = FenPositionRule(placement, true);
        // The set-up's own message is used only when none of the rules matches.
        return rule.empty() ? e.Message() : rule;
    } catch (const std::string& reason) {
        // Comes from the figure letter lookup in ReadPlacement and is passed on unchanged.
        return reason;
    } catch (...) {
        return kImproperFenCode;
    }
}

bool IsValidFEN(const std::string& text) {
    TScratchBoard scratch;
    bool castling = false, enPassant = false;
    // Both flags are dropped: a text whose castling or en passant fields disagree with the board
    // is still valid.
    return SetupFromFEN(scratch.board, text, castling, enPassant);
}

size_t ExpandPlacementRank(const std::string& placement, size_t index, uint8_t squares[8]) {
    std::memset(squares, 0, 8);
    int file = 0;
    size_t i = index;
    for (; i < placement.size(); ++i) {
        const char c = placement[i];
        if (c == '/') return i + 1;
        // The index stays on the blank, so further calls return it again with eight empty squares.
        // DirectDistance can therefore ask for eight ranks of any text.
        if (c == ' ') break;
        if (c >= '1' && c <= '8') {
            // Runs that are too long stop at the edge and surplus letters are dropped, where
            // ReadPlacement would refuse the text.
            file = std::min(file + (c - '0'), 8);
        } else if (IsAsciiLetter(c) && file < 8) {
            // Letters that are no figure letter still take their square.
            squares[file++] = uint8_t((IsLowerLetter(c) ? BLACK : WHITE) | FigureLetterToKindOrZero(c));
        }
    }
    return i;
}

uint8_t CountLetters(const std::string& text) {
    uint8_t n = 0;
    for (char c : text)
        if (IsAsciiLetter(c)) ++n;
    return n;
}

std::string ShiftPlacementUp(const std::string& placement, int& lost) {
    lost = 0;
    const size_t slash = placement.find('/');
    if (slash == std::string::npos) return std::string();
    lost = CountPieceCharacters(placement, 0, slash);
    // The top rank leaves the text and an empty one enters at the bottom: "p7/8/..." loses its
    // pawn and gains "/8" at the end.
    return placement.substr(slash + 1) + "/8";
}

std::string ShiftPlacementDown(const std::string& placement, int& lost) {
    lost = 0;
    const size_t slash = placement.rfind('/');
    if (slash == std::string::npos) return std::string();
    lost = CountPieceCharacters(placement, slash + 1, placement.size());
    return "8/" + placement.substr(0, slash);
}

std::string ShiftPlacementRight(const std::string& placement, int& lost) {
    lost = 0;
    std::vector<std::string> ranks = SplitRanks(placement);
    for (std::string& rank : ranks) ShiftRankRight(rank, lost);
    return JoinRanks(ranks);
}

std::string ShiftPlacementLeft(const std::string& placement, int& lost) {
    lost = 0;
    std::vector<std::string> ranks = SplitRanks(placement);
    for (std::string& rank : ranks) ShiftRankLeft(rank, lost);
    return JoinRanks(ranks);
}

uint8_t PlacementDistance(const TChessboard& board, const std::string& placementText, bool bTryTransforms) {
    const std::string own = ToFENString(board, true);
    // Only the placement is compared; without a blank the whole text is taken.
    const std::string placement = placementText.substr(0, placementText.find(' '));
    int best = DirectDistance(own, placement);
    if (bTryTransforms) {
        // Mirroring costs a flat 1, so it wins only when it saves at least two changes. It is not
        // combined with the shifts.
        best = std::min(best, DirectDistance(own, MirrorPlacement(placement)) + 1);
        int lost = 0, lost2 = 0;
        std::string shifted = ShiftPlacementLeft(placement, lost);
        best = std::min(best, DirectDistance(own, shifted) + lost);
        // The second shift starts from the first one's result, so the men lost in both steps are
        // added. Sideways two files are tried, up and down a single rank.
        std::string twice = ShiftPlacementLeft(shifted, lost2);
        best = std::min(best, DirectDistance(own, twice) + lost + lost2);
        // Each shift clears its counter first, so both can be reused for the other direction.
        shifted = ShiftPlacementRight(placement, lost);
        best = std::min(best, DirectDistance(own, shifted) + lost);
        twice = ShiftPlacementRight(shifted, lost2);
        best = std::min(best, DirectDistance(own, twice) + lost + lost2);
        shifted = ShiftPlacementUp(placement, lost);
        best = std::min(best, DirectDistance(own, shifted) + lost);
        shifted = ShiftPlacementDown(placement, lost);
        best = std::min(best, DirectDistance(own, shifted) + lost);
    }
    // Held to 255 before narrowing, so a large distance cannot wrap round to a small one.
    return uint8_t(std::clamp(best, 0, 255));
}
