#include "problem/short_notation.h"

#include <cstdlib>

#include "problem/move_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "problem/ui_texts.h"

namespace {

char FileLetter(int square) { return char('a' + FileOf(square)); }
char RankDigit(int square) { return char('1' + RankOf(square)); }

// Could the piece `code` on `from` have gone to `to` in `before`?
bool CouldReach(const TChessboard& before, uint8_t code, int from, int to) {
    const int df = FileOf(to) - FileOf(from), dr = RankOf(to) - RankOf(from);
    switch (code & 0x1F) {
    case PK_PAWN: {
        const int forward = (code & WHITE) ? 1 : -1;
        return dr == forward && std::abs(df) == 1 && before.m_aSquares[to] != 0;
    }
    case PK_KNIGHT: return std::abs(df * dr) == 2;
    case PK_BISHOP: return AreOnDiagonal(from, to) && before.IsLineBetweenEmpty(uint8_t(from), uint8_t(to));
    case PK_ROOK: return AreOnFileOrRank(from, to) && before.IsLineBetweenEmpty(uint8_t(from), uint8_t(to));
    case PK_QUEEN: return AreAligned(from, to) && before.IsLineBetweenEmpty(uint8_t(from), uint8_t(to));
    default: return false;
    }
}

// Does the pin by the white man on `square` keep Black from parrying the
// single check of `checker`? The man is lifted off `b` and put back.
bool DoesPinMatter(TChessboard& b, uint8_t square, uint8_t checker) {
    const int king = b.BlackKingSquare();
    const int8_t cf = int8_t(FileOf(checker)), cr = int8_t(RankOf(checker));
    const TPieceRemoval lifted(&b, square);
    bool matters = false;
    if (KingDistance(checker, king) == 1 || (b.m_aSquares[checker] & 0x1F) == PK_KNIGHT) {
        uint8_t attacker;
        matters = b.FindUnpinnedBlackAttackerExceptKing(cf, cr, &attacker) != 0;
    } else if (b.IsSquareAttackedByBlackExceptKing(cf, cr)) {
        matters = true;
    } else {
        const int sf = Sign(FileOf(king) - cf), sr = Sign(RankOf(king) - cr);
        uint8_t pair[2];
        for (int f = cf + sf, r = cr + sr; !matters && SquareOf(f, r) != king; f += sf, r += sr)
            matters = b.FindBlackBlockerForSquare(int8_t(f), int8_t(r), pair);
    }
    b.PutPiece(lifted.m_nSquare, lifted.m_nCode);
    return matters;
}

// A black man takes part in the mate by blocking a square of the king's
// field or by being pinned.
bool DoesEveryBlackManTakePart(const TChessboard& position, uint64_t field) {
    const int king = position.BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (s == king || !IsBlackPiece(position.m_aSquares[s]) || ((field >> s) & 1)) continue;
        if (!position.IsPinLineToBlackKing(int8_t(FileOf(s)), int8_t(RankOf(s)))) return false;
    }
    return true;
}

} // namespace

uint8_t CollectAmbiguousMovers(const TChessboard& position, TSquareList& out) {
    const TChessMove& move = position.m_move;
    if (move.m_nFrom >= 64 || move.m_nTo >= 64) return 0;
    const TChessboard& before = position.m_pParent ? *position.m_pParent : position;
    const uint8_t to = move.m_nTo;
    const uint8_t moved = position.m_pParent ? before.m_aSquares[move.m_nFrom] : position.m_aSquares[to];
    if (moved == 0 || (moved & 0x1F) == PK_KING) return 0;
    const bool white = (moved & WHITE) != 0;
    for (int s = 0; s < 64; ++s) {
        if (s == to || position.m_aSquares[s] != moved || before.m_aSquares[s] != moved) continue;
        if (!CouldReach(before, moved, s, to)) continue;
        if (white ? before.DoesWhiteMoveBreakPin(uint8_t(s), to) : before.DoesBlackMoveBreakPin(uint8_t(s), to))
            continue;
        if (out.m_nCount < sizeof(out.m_aSquares) && !out.Contains(uint8_t(s))) out.m_aSquares[out.m_nCount++] = uint8_t(s);
    }
    return out.m_nCount;
}

std::string ShortMoveText(const TChessboard& position) {
    if (!position.m_pParent) return std::string();
    const TChessboard& before = *position.m_pParent;
    const TChessMove& move = position.m_move;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64) return std::string();

    TSquareList others;
    others.Clear();
    const uint8_t count = CollectAmbiguousMovers(position, others);
    std::string disambiguation;
    if (count == 1)
        disambiguation = FileOf(others.m_aSquares[0]) == FileOf(from) ? RankDigit(from) : FileLetter(from);
    else if (count >= 2)
        disambiguation = {FileLetter(from), RankDigit(from)};

    const uint8_t placed = position.m_aSquares[to];
    const uint8_t moving = move.PromotionKind() ? uint8_t((placed & (WHITE | BLACK)) | PK_PAWN) : placed;
    const uint8_t kind = moving & 0x1F;
    if (kind == PK_KING && RankOf(from) == RankOf(to) && std::abs(FileOf(to) - FileOf(from)) == 2)
        return FileOf(to) > FileOf(from) ? "0-0" : "0-0-0";

    std::string text;
    if (kind != PK_PAWN) text += PieceKindLetter(kind);
    text += disambiguation;
    // A pass (from = to, one-colour play) takes nothing: it reads as the
    // king's square, "Ke8".
    const bool capture =
        (before.m_aSquares[to] != 0 && from != to) || (kind == PK_PAWN && FileOf(from) != FileOf(to));
    if (capture) {
        if (kind == PK_PAWN && disambiguation.empty())
            text += FileLetter(from);
        else
            text += ':';
    } else if (disambiguation.size() == 2) {
        text += '-';
    }
    text += FileLetter(to);
    text += RankDigit(to);
    if (move.PromotionKind()) text += PieceKindLetter(move.PromotionKind());
    return text;
}

uint8_t IsCheckmate(const TChessboard& position, bool classify) {
    if (position.IsWhiteToMove()) {
        if (position.m_nWhiteChecker == kNoSquare) return 0;
        TChessboard copy = position;
        TChessMove moves[kMaxMoves];
        const uint8_t count = copy.GenerateWhiteCheckEvasions(moves);
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard child = position;
            child.m_pParent = &position;
            // The search's rules must not hide a legal evasion.
            child.m_nSpecialHeuristics = 0;
            child.m_nMoveRestriction &= uint8_t(~MR_MODE);
            child.m_nHeuristicStateWord = 0;
            TChessMove move = moves[i];
            if (child.MakeWhiteMove(move)) return 0;
        }
        return 1;
    }
    if (position.m_nBlackChecker == kNoSquare) return 0;
    TChessboard copy = position;
    if (copy.CanBlackEscapeCheck()) return 0;
    return classify ? uint8_t(ClassifyMate(position) + 1) : uint8_t(1);
}

// 0 plain, 1 model, 2 ideal. The labels keep to the composers' definitions:
// a model mate is pure and economical (every white piece but the king and
// pawns takes part), an ideal mate is a model mate in which every man of
// both sides takes part. Counting guards alone would print " model mate" or
// " ideal mate" under mates that are neither; the four marked rules below
// keep that from happening.
uint8_t ClassifyMate(const TChessboard& position) {
    const int king = position.BlackKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    TChessboard b = position; // pieces are lifted off this copy and put back
    b.m_aSquares[king] = 0;

    uint64_t participants = 0, field = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if (!IsOnBoard(f, r)) continue;
            const bool own = df == 0 && dr == 0;
            field |= uint64_t(1) << SquareOf(f, r);
            uint8_t attackers[64];
            const uint8_t n = b.ListWhiteAttackers(int8_t(f), int8_t(r), attackers);
            if (!own && IsBlackPiece(position.m_aSquares[SquareOf(f, r)])) {
                // A square both blocked and guarded makes the mate impure:
                // skipping it would print " model mate", or " ideal mate".
                if (n != 0) return 0;
                continue;
            }
            if (!own && n > 1) return 0;
            for (uint8_t i = 0; i < n; ++i) participants |= uint64_t(1) << (attackers[i] & 63);
        }
    }
    b.m_aSquares[king] = position.m_aSquares[king];

    // Ideal only when the black men take part as well: every white man
    // guarding the field beside an idle black man would print " ideal mate".
    const bool blackTakesPart = DoesEveryBlackManTakePart(position, field);
    int whiteMen = 1;
    for (int i = PC_WQ; i <= PC_WP; i += 2) whiteMen += position.m_aPieceCounts[i];
    int members = 0;
    for (uint64_t bits = participants; bits; bits &= bits - 1) ++members;
    if (members == whiteMen) return blackTakesPart ? 2 : 1;

    // Against a double check no pin can matter: every white man outside the
    // set is idle.
    const bool doubleCheck = position.m_nBlackChecker == 64;
    bool idleKingOrPawn = false;
    for (int s = 0; s < 64; ++s) {
        const uint8_t piece = position.m_aSquares[s];
        if (!IsWhitePiece(piece) || ((participants >> s) & 1)) continue;
        if (!doubleCheck && position.FindBlackPiecePinnedBy(uint8_t(s)) &&
            DoesPinMatter(b, uint8_t(s), position.m_nBlackChecker))
            continue;
        const uint8_t kind = piece & 0x1F;
        // An idle white piece other than the king or a pawn leaves the mate
        // uneconomical: plain, where " model mate" would be printed (in a
        // double check too).
        if (kind != PK_KING && kind != PK_PAWN) return 0;
        idleKingOrPawn = true;
    }
    // Pins that matter complete the white side; an idle black man would
    // still print " ideal mate" without the last test.
    return doubleCheck || idleKingOrPawn || !blackTakesPart ? 1 : 2;
}

uint8_t GetCheckKind(const TChessboard& position) {
    const uint8_t checker = position.IsWhiteToMove() ? position.m_nWhiteChecker : position.m_nBlackChecker;
    if (checker == kNoSquare) return 0;
    return checker == 64 ? 2 : 1;
}

bool UpdateCheckState(TChessboard& position) {
    position.m_nWhiteChecker = position.ComputeBlackCheckerCode(position.m_nWhiteKingFile, position.m_nWhiteKingRank);
    position.m_nBlackChecker = position.ComputeWhiteCheckerCode(position.m_nBlackKingFile, position.m_nBlackKingRank);
    if (position.m_nWhiteChecker != kNoSquare && position.m_nBlackChecker != kNoSquare) return false;
    position.SetBlackKingEdgeDistance();
    return true;
}

std::wstring LastMoveAnalysisText(const TChessboard& position) {
    if (position.m_shPliesLeft != 0) return std::wstring();
    std::wstring text = UiWideText(TUiText::LastMoveNoMate);
    if (position.m_nBlackChecker == kNoSquare) return text;

    TChessboard copy = position;
    TChessMove moves[kMaxMoves];
    uint8_t count = copy.GenerateBlackCheckEvasions(moves);
    count = copy.RemoveIllegalBlackMoves(moves, count);
    text += UiWideText(count == 1 ? TUiText::DefenceSingular : TUiText::DefencePlural);
    for (uint8_t i = 0; i < count; ++i) {
        const TChessMove& m = moves[i];
        const uint8_t piece = position.m_aSquares[m.m_nFrom];
        const bool capture = position.m_aSquares[m.m_nTo] != 0 ||
                             (IsBlackPawnKind(piece) && FileOf(m.m_nFrom) != FileOf(m.m_nTo));
        char buffer[kMoveTextSize];
        MoveToText(m, buffer, piece, capture);
        if (i) text += L", ";
        text += AnsiStringToWide(buffer);
    }
    return text;
}
