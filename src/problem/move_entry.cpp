/*
 * Turns move texts and stored moves into moves on the board, or refuses them. Short notation is
 * first rewritten as long notation by ExpandShortMoveText, which asks FindPosFrom for the starting
 * square. MakeMove then reads squares and kind, lets TryMove prove the move against the generated
 * ones, and plays it with PlayOnSlot. PlayMoveList chains MakeMove, each result being the position
 * for the next token. All of them share the context's board stack: playing a move overwrites a
 * slot, even if the move is then refused, so a caller that needs the old contents must save them
 * first.
 */
#include "problem/move_entry.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "board/board_geometry.h"
#include "problem/chess_exception.h"
#include "problem/move_notation.h"
#include "problem/tags_variants.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

namespace {

constexpr const char* kFindPosFromError = "Error in FindPosFrom()";
constexpr const char* kImproperMove = "Improper move description";
constexpr const char* kIllegalMove = "Illegal move";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool IsRankDigit(char c) { return c >= '1' && c <= '8'; }
// Upper case matters: 'B' is a bishop here, while 'b' is a file to IsFileLetter.
bool IsPromotionLetter(char c) { return c == 'B' || c == 'N' || c == 'Q' || c == 'R'; }

// The slot a move from `position` is played on; nullptr when there is none
// the move could safely overwrite.
TChessboard* SlotOf(const TChessboard& position) {
    TSearchContext* ctx = position.m_pContext;
    // The plies left serve as the index into the stack, so they are checked against its size
    // before the slot's address is formed.
    if (!ctx || !ctx->m_aBoardStack || position.m_shPliesLeft >= kBoardStackSize) return nullptr;
    TChessboard* slot = &ctx->m_aBoardStack[position.m_shPliesLeft];
    // A position that already lies in the slot with its own number would be overwritten by its own
    // successor, so it gets no slot.
    return slot == &position ? nullptr : slot;
}

TChessboard* CopyIntoSlot(const TChessboard& position) {
    TChessboard* slot = SlotOf(position);
    if (!slot) return nullptr;
    *slot = position;
    // The assignment copied the old parent as well, so the link is set after it. The slot now
    // points at `position`, which must stay alive and in place as long as the slot is used.
    slot->m_pParent = &position;
    return slot;
}

// Plays a move found among the piece's moves on its slot with the make-moves
// outside the search. The heuristic rules and the one-colour restriction are
// the search's, not the chess rules: they are cleared on the copy so that
// they cannot refuse a legal move typed in the window.
bool MakeMoveOutsideSearch(const TChessboard& position, TChessMove move) {
    TChessboard* slot = CopyIntoSlot(position);
    if (!slot) return false;
    slot->m_nSpecialHeuristics = 0;
    slot->m_nMoveRestriction &= uint8_t(~MR_MODE);
    // The state word is computed from the copy after the two fields above are cleared, not taken
    // over from `position`.
    slot->m_nHeuristicStateWord = slot->ComputeHeuristicStateWord();
    if (position.IsWhiteToMove()) return slot->MakeWhiteMoveOutsideSearch(move) != 0;
    return slot->MakeBlackMoveOutsideSearch(move);
}

// The search's make-move of the side to move on the position's slot.
TChessboard* PlayOnSlot(const TChessboard& position, TChessMove move) {
    TChessboard* slot = CopyIntoSlot(position);
    if (!slot) return nullptr;
    const bool made = position.IsWhiteToMove() ? slot->MakeWhiteMove(move) : slot->MakeBlackMove(move, false) != 0;
    // On refusal the slot keeps the copy made above; its former contents are gone.
    return made ? slot : nullptr;
}

uint8_t ParseSquare(char file, char rank) {
    if (!IsFileLetter(file) || !IsRankDigit(rank)) return kNoSquare;
    // Squares count from a1 = 0 by files and then ranks: 'e' and '4' give file 4 and rank 3, which
    // is square 28.
    return SquareOf(file - 'a', rank - '1');
}

std::string SquareText(uint8_t square) {
    return std::string{char('a' + FileOf(square)), char('1' + RankOf(square))};
}

// The target of a two-letter pawn capture such as "ed" (White only).
uint8_t TwoLetterCaptureTarget(const TChessboard& p, int fromFile, int toFile) {
    if (!p.IsWhiteToMove() || std::abs(fromFile - toFile) != 1) return kNoSquare;
    // The scan goes from the second rank upward and the first pawn that can take decides. For "ed"
    // with a white pawn on e4 and a black one on d5, rank 3 matches and d5 is the target. Pawns on
    // the seventh rank are left out; their captures promote.
    for (int rank = 1; rank <= 5; ++rank) {
        if (!IsPawnKindOf(p.m_aSquares[SquareOf(fromFile, rank)], WP)) continue;
        const uint8_t target = SquareOf(toFile, rank + 1);
        if (p.m_aSquares[target] == BP) return target;
        const uint8_t beside = SquareOf(toFile, rank);
        // En passant: the black pawn beside must have just come from its starting rank. The last
        // move is looked at only when there is a parent position.
        if (rank == 4 && IsBlackPawnKind(p.m_aSquares[beside]) && p.m_pParent &&
            p.m_move.m_nFrom == SquareOf(toFile, 6) && p.m_move.m_nTo == beside)
            return target;
    }
    return kNoSquare;
}

} // namespace

uint32_t MoveToUint32(const TChessMove& move) {
    uint32_t value;
    // The bytes are copied as they lie in memory, so the number depends on the field order of
    // TChessMove and on the machine's byte order. It is good for comparing moves within the
    // program.
    std::memcpy(&value, &move, sizeof(value));
    return value;
}

bool TryMove(const TChessboard& position, const TChessMove& move) {
    // Both squares are checked first because m_nFrom indexes the board on the lines below.
    if (move.m_nFrom >= 64 || move.m_nTo >= 64) return false;
    const bool white = position.IsWhiteToMove();
    if (!(position.m_aSquares[move.m_nFrom] & (white ? WHITE : BLACK))) return false;
    // This must come before the generators run: a pawn on its last rank would lead them off the
    // board.
    if (!IsPositionPlayable(position)) return false;
    // The generators are not const; they run on a copy with the same history.
    TChessboard copy = position;
    TChessMove moves[kMaxMoves];
    const uint8_t count =
        white ? copy.GenerateWhitePieceMoves(move.m_nFrom, moves) : copy.GenerateBlackPieceMoves(move.m_nFrom, moves);
    for (uint8_t i = 0; i < count; ++i) {
        // Being generated is not enough; the move must also be makeable. The trial is played on
        // the position's slot, so even this yes-or-no question overwrites it.
        if (IsSameMove(moves[i], move)) return MakeMoveOutsideSearch(position, moves[i]);
    }
    return false;
}

// Every failure, thrown or returned, ends as nullptr, so callers need no handler. The text is
// normalised to long notation first, and from there on there is one path for both notations.
TChessboard* MakeMove(const TChessboard& position, std::string_view text, const TMoveMadeCallback& callback) {
    try {
        std::string t(text);
        // A long text with "x" between its squares also looks like short notation;
        // when that reading fails, the long reading below decides. Ending the
        // move there would refuse a correct, unambiguous move ("Nb1xd2" while a
        // second knight also reaches d2) as if it were invalid.
        try {
            if (std::optional<std::string> expanded = ExpandShortMoveText(position, t)) t = std::move(*expanded);
        } catch (...) {
        }
        // With no plies left the position cannot be continued, whatever the text says.
        if (position.m_shPliesLeft == 0) return nullptr;
        const std::size_t first = t.find_first_not_of(' ');
        if (first == std::string::npos) return nullptr;
        const std::string_view s = std::string_view(t).substr(first);
        const bool white = position.IsWhiteToMove();
        const uint8_t colour = white ? WHITE : BLACK;
        TChessMove move{0, 0, 0, 0};

        if (s[0] == '0') {
            // The king's home squares are e1 = 4 and e8 = 60. Castling is written as the king's
            // two-square step, so White's "0-0" becomes 4 to 6; whether it is allowed is left to
            // TryMove.
            const uint8_t home = white ? 4 : 60;
            if (s == "0-0-0")
                move = TChessMove{home, uint8_t(home - 2), 0, 0};
            else if (s == "0-0")
                move = TChessMove{home, uint8_t(home + 2), 0, 0};
            else
                return nullptr;
        } else {
            if (s.size() < 5) return nullptr;
            std::size_t k = 0;
            uint8_t kind = PK_PAWN;
            // A letter in second place means that a piece letter leads: in "Ng1-f3" the 'g' makes
            // 'N' the kind and the squares start at index 1. In "e2-e4" the second character is a
            // digit, so the piece is a pawn and they start at 0.
            if (IsAsciiLetter(s[1])) {
                kind = FigureLetterToKind(s[0]);
                k = 1;
            }
            // The first length check covered five characters; with a piece letter six are needed
            // before s[k + 4] may be read. The separator at k + 2 is not looked at, so '-' and 'x'
            // both pass.
            if (s.size() < k + 5) return nullptr;
            const uint8_t from = ParseSquare(s[k], s[k + 1]);
            const uint8_t to = ParseSquare(s[k + 3], s[k + 4]);
            if (from == kNoSquare || to == kNoSquare) return nullptr;
            // The blocked mark leaves the kind: a marked pawn (0xA2) is a pawn.
            if ((position.m_aSquares[from] & uint8_t(~MARK)) != (colour | kind)) return nullptr;
            if (position.m_aSquares[to] & colour) return nullptr;
            // A knight's two squares are not aligned, so its jump is not held up by pieces in
            // between.
            if (from != to && AreAligned(from, to) && !position.IsLineBetweenEmpty(from, to)) return nullptr;

            uint8_t promotion = 0;
            // In "e7-e8Q" the letter after the target is the promotion. An 'x' there is a capture
            // mark, and a '+' is no letter, so neither counts as one.
            if (s.size() > k + 5 && IsAsciiLetter(s[k + 5]) && s[k + 5] != 'x') promotion = FigureLetterToKind(s[k + 5]);
            const bool toLastRank = kind == PK_PAWN && RankOf(to) == (white ? 7 : 0);
            // Both directions are refused: a pawn reaching the last rank without a promotion, and
            // a promotion anywhere else.
            if (toLastRank != (promotion != 0)) return nullptr;
            move = TChessMove{from, to, promotion, 0};
        }

        // The string is thrown only to reach the catch at the end of this function, which turns it
        // into nullptr.
        if (!TryMove(position, move)) throw std::string("Invalid move in MakeMove() : " + t);
        // The move is made a second time. The copy is taken afresh, so the result keeps the
        // heuristic and restriction settings that the trial inside TryMove had cleared, and under
        // them the move can still be refused.
        TChessboard* result = PlayOnSlot(position, move);
        if (!result) return nullptr;
        // The callback runs after the move has succeeded, so a refused move is never reported.
        if (callback) callback(MoveToUint32(move), -1);
        return result;
    } catch (...) {
        return nullptr;
    }
}

std::optional<std::string> ExpandShortMoveText(const TChessboard& position, std::string_view text) {
    // A dash marks long notation or castling, which need no expansion. A colon is accepted only in
    // second place, as in "N:f3"; in "Ng1:f3" it stands later and the text is left for the long
    // reading.
    if (text.find('-') != std::string_view::npos) return std::nullopt;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon != 1) return std::nullopt;
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view s = text.substr(first);

    // Two characters ("e4") or a leading file letter mean a pawn; otherwise the first character
    // must name a piece, and an unknown one can throw.
    const bool pawnByForm = s.size() == 2 || IsFileLetter(s[0]);
    const uint8_t kind = pawnByForm ? uint8_t(PK_PAWN) : FigureLetterToKind(s[0]);

    // From the end: blanks, check, capture and mate marks, promotion letters.
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    while (end > 0 && (s[end - 1] == '+' || s[end - 1] == 'x' || s[end - 1] == '#')) --end;

    uint8_t target;
    char disambiguation = ' ';
    std::size_t promotionAt = end;
    if (pawnByForm && end == 2 && IsFileLetter(s[0]) && IsFileLetter(s[1])) {
        target = TwoLetterCaptureTarget(position, s[0] - 'a', s[1] - 'a');
        if (target == kNoSquare) return std::nullopt;
        // The text names the pawn's file: another pawn that could take on the
        // same square must not make the move ambiguous (read without it, "ed"
        // with pawns on c4 and e4 against d5 would be refused as invalid).
        disambiguation = s[0];
    } else {
        while (promotionAt > 0 && IsPromotionLetter(s[promotionAt - 1])) --promotionAt;
        // At least two characters must remain for the square; without this check the indexes below
        // would run under zero.
        if (promotionAt < 2) return std::nullopt;
        const std::size_t digit = promotionAt - 1;
        target = ParseSquare(s[digit - 1], s[digit]);
        if (target == kNoSquare) return std::nullopt;
        // The character before the square counts only if it is not the leading one. In "Nbd2" the
        // digit is at index 3 and 'b' is taken; in "Nd2" it is at index 2, and the character
        // before the square is the piece letter.
        if (digit >= 3) {
            const char c = s[digit - 2];
            if (c == ' ' || IsFileLetter(c) || IsRankDigit(c)) disambiguation = c;
        }
    }

    const uint8_t from = FindPosFrom(position, kind, target, disambiguation);
    std::string result;
    // A pawn gets no letter, because MakeMove knows pawns by the digit in second place. "Nf3" with
    // a knight on g1 becomes "Ng1-f3".
    if (kind != PK_PAWN) result += s[0];
    result += SquareText(from);
    result += '-';
    result += SquareText(target);
    if (promotionAt < end) result += s[promotionAt];
    return result;
}

// Collects the pieces that could reach the target by working backwards from it, then insists on
// exactly one. Pins are not weighed, so a pinned twin still counts as a candidate. Failures are
// thrown as std::string, which a handler for std::exception does not catch.
uint8_t FindPosFrom(const TChessboard& position, uint8_t piece, uint8_t target, char disambiguation) {
    const uint8_t* sq = position.m_aSquares;
    // Values under 64 carry no colour bit and are bare kinds; they get the colour of the side to
    // move.
    const uint8_t code = piece < 64 ? uint8_t(piece | (position.IsWhiteToMove() ? WHITE : BLACK)) : piece;
    const uint8_t kind = code & 0x1F;
    if (kind < 1 || kind > 16 || target >= 64) throw std::string(kFindPosFromError);
    // There is one king to choose from, so its square is returned without asking whether it
    // reaches the target. That is left to whoever plays the move.
    if (kind == PK_KING) return (code & WHITE) ? position.WhiteKingSquare() : position.BlackKingSquare();

    uint8_t candidates[16];
    int count = 0;
    auto add = [&](int s) {
        for (int i = 0; i < count; ++i)
            if (candidates[i] == s) return;
        if (count < 16) candidates[count++] = uint8_t(s);
    };
    const int tf = FileOf(target), tr = RankOf(target);
    // Pawns of `pawn` on the rank `rank` beside the target's file.
    auto addDiagonalPawns = [&](uint8_t pawn, int rank) {
        if (rank < 0 || rank > 7) return;
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(tf + df, rank) && IsPawnKindOf(sq[SquareOf(tf + df, rank)], pawn))
                add(SquareOf(tf + df, rank));
    };

    if (IsPawnKindOf(code, WP) || IsBlackPawnKind(code)) {
        // Pawns are asked by kind: a pawn marked blocked (0xA2) is one too.
        const bool white = IsPawnKindOf(code, WP);
        const int forward = white ? 1 : -1;
        const uint8_t pawn = white ? WP : BP;
        const uint8_t enemyPawn = white ? BP : WP;
        const int behind = tr - forward; // rank a pawn comes from
        // An empty target can be reached by a push or en passant, an occupied one by a diagonal
        // capture.
        if (sq[target] == 0) {
            if (behind >= 0 && behind <= 7 && IsPawnKindOf(sq[SquareOf(tf, behind)], pawn)) {
                add(SquareOf(tf, behind));
            } else if (tr == (white ? 3 : 4)) {
                // The double step needs the square in between empty. For White's "e4", tr is 3, e3
                // must be empty and the pawn must stand on e2.
                if (sq[SquareOf(tf, behind)] == 0 &&
                    IsPawnKindOf(sq[SquareOf(tf, behind - forward)], pawn))
                    add(SquareOf(tf, behind - forward));
                else
                    throw std::string(kFindPosFromError);
            } else if (tr == (white ? 5 : 2) && IsPawnKindOf(sq[SquareOf(tf, behind)], enemyPawn) &&
                       position.m_pParent &&
                       position.m_move.m_nFrom == SquareOf(tf, tr + forward) &&
                       position.m_move.m_nTo == SquareOf(tf, behind)) {
                // For the target d6 with Black's last move d7-d5, the white pawns on c5 and e5 are
                // the candidates.
                addDiagonalPawns(pawn, behind);
            }
        } else {
            addDiagonalPawns(pawn, behind);
        }
    } else if (kind == PK_KNIGHT) {
        for (const auto& j : kKnightJumpsClockwise) {
            const int f = tf + j[0], r = tr + j[1];
            // Pieces are compared by their full code, so one of the other colour is not a
            // candidate.
            if (IsOnBoard(f, r) && sq[SquareOf(f, r)] == code) add(SquareOf(f, r));
        }
    } else if (kind & (PK_BISHOP | PK_ROOK)) {
        static constexpr int8_t kDirs[8][3] = {{1, 1, PK_BISHOP},  {1, -1, PK_BISHOP}, {-1, 1, PK_BISHOP},
                                               {-1, -1, PK_BISHOP}, {1, 0, PK_ROOK},    {-1, 0, PK_ROOK},
                                               {0, 1, PK_ROOK},     {0, -1, PK_ROOK}};
        for (const auto& d : kDirs) {
            // A kind with both the bishop and the rook bit walks all eight rays; one with a single
            // bit walks four.
            if (!(kind & d[2])) continue;
            // The ray runs outward from the target and stops at the first piece, so a slider
            // hidden behind another piece is not found.
            const uint8_t s = position.FirstPieceOnRay(int8_t(tf), int8_t(tr), d[0], d[1]);
            if (s != kNoSquare && sq[s] == code) add(s);
        }
    }

    // A lone candidate is taken without a look at the disambiguation.
    if (count > 1 && disambiguation != ' ') {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const int s = candidates[i];
            if ((IsFileLetter(disambiguation) && FileOf(s) == disambiguation - 'a') ||
                (IsRankDigit(disambiguation) && RankOf(s) == disambiguation - '1'))
                candidates[kept++] = candidates[i];
        }
        count = kept;
    }
    // No candidate and several candidates end in the same error.
    if (count != 1) throw std::string(kFindPosFromError);
    return candidates[0];
}

const TChessboard* PlayMoveList(const TChessboard& position, std::string_view text, TFoundMovesState* foundMoves) {
    // The found moves are saved before anything can fail, so that fail() has a state to go back
    // to.
    if (foundMoves) foundMoves->Save();
    if (text.empty()) return nullptr;

    std::vector<std::pair<TChessboard*, TChessboard>> saved;
    auto fail = [&]() -> const TChessboard* {
        if (foundMoves) foundMoves->Restore();
        // Restoring runs backwards, so if a slot was saved twice its oldest contents are written
        // last and stay.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) *it->first = it->second;
        return nullptr;
    };
    TMoveMadeCallback callback;
    if (foundMoves) callback = [foundMoves](uint32_t move, int32_t arg) { foundMoves->RemoveFoundMove(move, arg); };

    auto isGap = [](char c) { return c == ' ' || c == '\t'; };
    const TChessboard* current = &position;
    int expected = 1;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && isGap(text[i])) ++i;
        if (i >= text.size()) break;
        // The number is optional and may touch the move, as in "1.e2-e4". Only the expected number
        // is skipped; any other stays in the token and is read as move text.
        const std::string number = std::to_string(expected) + ".";
        if (text.substr(i).starts_with(number)) {
            i += number.size();
            while (i < text.size() && isGap(text[i])) ++i;
            // A number with no move after it ends the list without an error.
            if (i >= text.size()) break;
        }
        std::size_t end = i;
        while (end < text.size() && !isGap(text[end])) ++end;
        if (end - i > 14) return fail();
        const std::string_view token = text.substr(i, end - i);
        i = end;

        // The slot keeps a position the window may still show (a line played
        // earlier lives in these slots): a failed list puts back what the slot
        // held, not a copy of the list's own position.
        if (TChessboard* slot = SlotOf(*current)) saved.emplace_back(slot, *slot);
        TChessboard* next = MakeMove(*current, token, callback);
        if (!next) return fail();
        // The number rises after Black's move. A list that starts with Black therefore counts that
        // single move as 1.
        if (next->IsWhiteToMove()) ++expected;
        current = next;
    }
    return current;
}

// Checks the text in steps, from its form through the piece and its reach to the promotion, and
// plays it last. `move` is written only after every check has passed, so it is unchanged when an
// exception leaves.
TChessMove ParseMoveDescription(const TChessboard& position, TChessMove& move, std::string_view text) {
    if (text.empty()) throw ChessException("Empty string");
    const std::string t = TrimSpaces(std::string(text));
    const bool white = position.IsWhiteToMove();
    const uint8_t colour = white ? WHITE : BLACK;

    std::size_t mark = t.find(':');
    if (mark == std::string::npos) mark = t.find('x');
    if (mark == 0) throw ChessException(kImproperMove);
    if (t.empty() || t[0] != '0') {
        // A letter right before the capture mark means that the starting square is missing: "Nxf3"
        // is refused here, while "Ng1xf3" has a digit there.
        if ((mark != std::string::npos && IsAsciiLetter(t[mark - 1])) || t.size() < 5)
            throw ChessException("Short notation not supported.");
    }

    TChessMove parsed{0, 0, 0, 0};
    ParseMoveText(parsed, t, white);
    // The squares must be on the board before they index it below.
    if (parsed.m_nFrom >= 64 || parsed.m_nTo >= 64) throw ChessException(kImproperMove);
    const uint8_t from = parsed.m_nFrom, to = parsed.m_nTo;
    const uint8_t* sq = position.m_aSquares;

    // The blocked mark leaves the kind: a marked pawn (0xA2) is a pawn.
    const uint8_t piece = sq[from] & uint8_t(~MARK);
    if (t.size() > 3 && IsAsciiLetter(t[0]) && IsAsciiLetter(t[1])) {
        if (piece != (colour | FigureLetterToKind(t[0]))) throw ChessException(kImproperMove);
    } else if (piece != (colour | PK_PAWN)) {
        throw ChessException(kImproperMove);
    }
    if (sq[to] & colour) throw ChessException(kImproperMove);

    const bool pawn = (sq[from] & 0x1F) == PK_PAWN;
    uint8_t attackers[64];
    const uint8_t count = white ? position.ListWhiteAttackersWithXRays(int8_t(FileOf(to)), int8_t(RankOf(to)), attackers)
                                : position.ListBlackAttackersWithXRays(int8_t(FileOf(to)), int8_t(RankOf(to)), attackers);
    bool attacks = false;
    for (uint8_t i = 0; i < count; ++i) attacks = attacks || attackers[i] == from;
    // Pawn pushes are not attacks, so they are tested apart. For e2-e4, 28 is 12 + 16 and e3 = 20
    // must be empty.
    if (!attacks) {
        const int forward = white ? 8 : -8;
        const bool onePush = to == from + forward;
        const bool twoPush = RankOf(from) == (white ? 1 : 6) && to == from + 2 * forward && sq[from + forward] == 0;
        if (!pawn || sq[to] != 0 || !(onePush || twoPush)) throw ChessException(kIllegalMove);
    }
    // A pawn that changes file onto a square without an enemy piece must be taking en passant. For
    // e5 to d6 = 43 after d7-d5, the last move is 51 to 35: a step of 16 that ends 8 away from the
    // target.
    if (pawn && FileOf(from) != FileOf(to) && !(sq[to] & (white ? BLACK : WHITE))) {
        const TChessMove& last = position.m_move;
        const bool enPassant = position.m_pParent && last.m_nTo < 64 &&
                               IsPawnKindOf(sq[last.m_nTo], white ? BP : WP) &&
                               std::abs(int(last.m_nTo) - int(to)) == 8 &&
                               std::abs(int(last.m_nFrom) - int(last.m_nTo)) == 16;
        if (!enPassant) throw ChessException(kIllegalMove);
    }
    const uint8_t promotion = parsed.m_nPromotion & 0x1F;
    if (pawn) {
        // A pawn reaching the last rank must promote, to a queen, rook, bishop or
        // knight: the dialogs keep the position the move reaches (a zugzwang
        // entry), and a pawn left on its last rank is a position the move
        // generators step off the board in.
        const bool lastRank = RankOf(to) == (white ? 7 : 0);
        if (lastRank != (promotion != 0)) throw ChessException(kIllegalMove);
        if (promotion && promotion != PK_QUEEN && promotion != PK_ROOK && promotion != PK_BISHOP &&
            promotion != PK_KNIGHT)
            throw ChessException(kIllegalMove);
    } else if (promotion) {
        // Only a pawn promotes; the make-move would turn any other piece into the new kind.
        throw ChessException(kIllegalMove);
    }

    // With no plies left there is no move to try, and the checks above decide alone. Otherwise the
    // make-move has the last word, at the cost of the slot's contents.
    if (position.m_shPliesLeft > 0) {
        if (!PlayOnSlot(position, parsed)) throw ChessException(kIllegalMove);
    }
    move = parsed;
    return parsed;
}

// Tests piece, pin and path without generating or playing anything, so no slot changes. It does
// not ask whether the piece may move in that direction; TryMove is the full test.
bool IsPlausibleMove(const TChessboard& position, const TVariantMove& entry) {
    const uint8_t from = entry.m_move.m_nFrom, to = entry.m_move.m_nTo;
    if (from >= 64 || to >= 64) return false;
    const std::string& text = entry.m_sText;
    uint8_t expected = PK_PAWN;
    try {
        // A second character '-' covers castling, where the leading '0' stands for the king. In
        // "e2-e4" it is a digit, so a pawn is expected.
        if (text.size() >= 2 && (IsAsciiLetter(text[1]) || text[1] == '-'))
            expected = text[0] == '0' ? uint8_t(PK_KING) : FigureLetterToKind(text[0]);
    } catch (...) {
        return false; // a stored text with an unknown piece letter
    }
    const bool white = position.IsWhiteToMove();
    const uint8_t colour = white ? WHITE : BLACK;
    const uint8_t code = position.m_aSquares[from];
    if (!(code & colour) || (position.m_aSquares[to] & colour)) return false;
    const uint8_t kind = code & 0x1F;
    // The king is exempt, since a pin concerns the pieces that shield it.
    if (kind != PK_KING &&
        (white ? position.DoesWhiteMoveBreakPin(from, to) : position.DoesBlackMoveBreakPin(from, to)))
        return false;
    // The piece must have all bits of the expected kind; extra bits do not count against it.
    if ((kind & expected) != expected) return false;
    if (kind == PK_KNIGHT) return true;
    // Any other piece moves along a line; a move off every line is not plausible.
    if (from == to || !AreAligned(from, to)) return false;
    return position.IsLineBetweenEmpty(from, to);
}

void SetUpInitialArray(TChessboard& position) {
    static constexpr uint8_t kBackRank[8] = {WR, WN, WB, WQ, WK, WB, WN, WR};
    for (int f = 0; f < 8; ++f) {
        position.m_aSquares[SquareOf(f, 0)] = kBackRank[f];
        position.m_aSquares[SquareOf(f, 1)] = WP;
        position.m_aSquares[SquareOf(f, 6)] = BP;
        // Black's piece is White's with the colour bit exchanged, so one table serves both sides.
        position.m_aSquares[SquareOf(f, 7)] = uint8_t((kBackRank[f] & ~WHITE) | BLACK);
    }
    // The king squares are stored apart from the board and must agree with it. The side to move
    // and the piece counts are not set here.
    position.m_nWhiteKingFile = 4;
    position.m_nWhiteKingRank = 0;
    position.m_nBlackKingFile = 4;
    position.m_nBlackKingRank = 7;
    position.m_nWhiteChecker = kNoSquare;
    position.m_nBlackChecker = kNoSquare;
}

uint8_t ColumnToPiece(int column) {
    switch (column) {
    case 0: return PK_KING;
    case 1: return PK_QUEEN;
    case 2: return PK_ROOK;
    case 3: return PK_BISHOP;
    case 4: return PK_KNIGHT;
    case 5:
    case 6: return PK_PAWN;
    default: throw std::string("Cannot convert column to piece.");
    }
}

// Inverse of ColumnToPiece except for the pawn: columns 5 and 6 both give a pawn, but a pawn gives
// 5.
uint8_t PieceToColumn(uint8_t selectedKind) {
    switch (selectedKind) {
    case 0: return 255;
    case PK_KING: return 0;
    case PK_QUEEN: return 1;
    case PK_ROOK: return 2;
    case PK_BISHOP: return 3;
    case PK_KNIGHT: return 4;
    case PK_PAWN: return 5;
    default: throw std::string("Unknown figure code passed to PieceToColumn.");
    }
}

bool HasSaneFields(const TChessboard& p) {
    for (int i = 0; i < 8; ++i) // queens, rooks, bishops and knights of both sides
        if (p.m_aPieceCounts[i] > 64) return false;
    // A checker field holds a square; 64 and 255 are accepted too, as values that name none.
    auto saneChecker = [](uint8_t c) { return c <= 64 || c == 255; };
    return p.m_nWhiteKingFile >= 0 && p.m_nWhiteKingFile < 8 && p.m_nWhiteKingRank >= 0 && p.m_nWhiteKingRank < 8 &&
           p.m_nBlackKingFile >= 0 && p.m_nBlackKingFile < 8 && p.m_nBlackKingRank >= 0 && p.m_nBlackKingRank < 8 &&
           saneChecker(p.m_nWhiteChecker) && saneChecker(p.m_nBlackChecker) && p.m_bPieceSquaresValid <= 1;
}

bool IsPositionPlayable(const TChessboard& position) {
    return FindUnpromotedPawn(position.m_aSquares) == kNoSquare && HasSaneFields(position);
}

uint8_t FindUnpromotedPawn(const uint8_t* squares) {
    uint8_t found = kNoSquare;
    for (int f = 0; f < 8; ++f) {
        for (const uint8_t s : {SquareOf(f, 0), SquareOf(f, 7)}) {
            const bool stuck = (RankOf(s) == 0 && IsBlackPawnKind(squares[s])) ||
                               (RankOf(s) == 7 && squares[s] == WP);
            if (!stuck) continue;
            // 64 lies off the board, so a result must be compared with it before it is used as an
            // index.
            if (found != kNoSquare) return 64;
            found = s;
        }
    }
    return found;
}

// The position itself counts, so a start without a parent gives 1 and a null pointer gives 0.
int CountPositionsInLine(const TChessboard* current) {
    int count = 0;
    for (const TChessboard* p = current; p; p = p->m_pParent) ++count;
    return count;
}

bool IsShowingOtherPosition(bool otherPositionFlag, const TChessboard* current, const TChessboard* problemStart) {
    // Addresses are compared, not contents: an equal position in another object counts as another
    // one.
    return otherPositionFlag || current != problemStart;
}
