// Position analyses of the window: material verdicts, mirroring, threats,
// unique lines, exchange evaluation and engine moves, Black's only defence.
#include "problem/position_analysis.h"

#include <algorithm>
#include <cstdlib>

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/short_notation.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "solver/solve_root.h"

namespace {

using fixed_depth_mates::kListSize;

inline bool IsWhiteCode(uint8_t code) { return (code & 0x40) != 0; }

bool IsOnEdge(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

// The short endgame test of the material verdicts, White to move: the mate
// in one at one ply, else the mate in two by trial, on a three-ply copy when
// more plies are left.
bool HasShortEndgameMate(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return b.HasMateInOneForEndgame();
    if (b.m_shPliesLeft <= 3) return b.HasMateInTwoForEndgame();
    TChessboard copy = b;
    copy.m_shPliesLeft = 3;
    return copy.HasMateInTwoForEndgame();
}

// Black's replies: the evasions in check, else every black piece's moves in
// square order and a pass under one-colour play.
int GenerateBlackReplies(TChessboard& b, TChessMove* moves) {
    return fixed_depth_mates::GenerateBlackReplies(b, moves);
}

// Moves of one side (per piece, or the evasions in check); Black's include the
// pass under one-colour play, which the engine's game move may choose.
int GenerateSideMoves(TChessboard& b, bool white, TChessMove* moves) {
    return white ? fixed_depth_mates::GenerateWhiteMoves(b, moves) : GenerateBlackReplies(b, moves);
}

// A copy of the position to play one move on outside the ply stack; the
// exchange evaluation recurses deeper than the plies left, so its copies live
// in the caller's frame and never run below two plies.
TChessboard LocalChild(const TChessboard& from) {
    // The source is kept by address as parent, so it must outlive the child. The raised ply count
    // still fits the side to move: odd (3) for White, even (2) for Black.
    TChessboard child = from;
    child.m_pParent = &from;
    if (child.m_shPliesLeft < 3) child.m_shPliesLeft = uint16_t(from.IsWhiteToMove() ? 3 : 2);
    return child;
}

int MaterialOf(const TChessboard& b, uint8_t colour) {
    int sum = 0;
    for (uint8_t code : b.m_aSquares)
        if (code & colour) sum += PieceValue(code);
    return sum;
}

int EffectiveAttackers(const TChessboard& b, uint8_t colour, uint8_t square) {
    uint8_t list[32];
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    const uint8_t n = colour == WHITE ? b.ListWhiteAttackersWithXRays(f, r, list) : b.ListBlackAttackersWithXRays(f, r, list);
    return EffectiveAttackerCount(list, n);
}

// Best gain of the side to move by captures, the opponent answering in turn.
int BestCaptureGain(TChessboard& b, uint8_t mover) {
    const uint8_t other = mover == WHITE ? BLACK : WHITE;
    // With nothing of the opponent's hanging there is no gain to find. Each deeper call also has
    // one man fewer on the board, so the recursion must end.
    if (b.IsSideQuiet(other)) return 0;
    TChessMove moves[kListSize];
    const int count = GenerateSideMoves(b, mover == WHITE, moves);
    // Starting from 0 lets a side decline to capture: a bishop taking a guarded pawn gives 1 - 3 =
    // -2 and is not preferred.
    int best = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t target = b.m_aSquares[moves[i].m_nTo];
        const int captured = PieceValue(target);
        if (captured <= 0 || !(target & other)) continue;
        const int capturing = PieceValue(b.m_aSquares[moves[i].m_nFrom]);
        // Skips a dearer man taking on a guarded square without support, such as a queen (9)
        // taking a guarded pawn (1). With a second attacker the capture is still tried.
        if (captured < capturing && EffectiveAttackers(b, other, moves[i].m_nTo) > 0 &&
            EffectiveAttackers(b, mover, moves[i].m_nTo) < 2)
            continue;
        TChessboard child;
        TChessMove move = moves[i];
        child = LocalChild(b);
        bool made;
        if (mover == WHITE) made = child.MakeWhiteMove(move);
        else made = child.MakeBlackMove(move, false) == 1;
        if (!made) continue;
        // The answer is scored by the same rule and subtracted: a knight that takes a rook and is
        // then lost to a pawn gains 5 - 3 = 2.
        const int reply = BestCaptureGain(child, other);
        best = std::max(best, captured - reply);
    }
    return best;
}

} // namespace

// Returns the square of the one pawn standing on its promotion rank, 255 when there is none and 64
// when there are two or more. Callers must tell both values from a square, which is at most 63.
uint8_t FindPawnOnPromotionRank(const TChessboard& position) {
    uint8_t found = 255;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_aSquares[sq];
        if ((code == WP && sq >= 56) || (IsBlackPawnKind(code) && sq < 8)) {
            if (found != 255) return 64;
            found = sq;
        }
    }
    return found;
}

// The king ranks above the queen, so it is the dearest man when attacker and target are compared.
// An empty square gives 0.
int PieceValue(uint8_t code) {
    switch (code & 0x1F) {
    case PK_KING: return 10;
    case PK_PAWN: return 1;
    case PK_BISHOP: return 3;
    case PK_ROOK: return 5;
    case PK_QUEEN: return 9;
    case PK_KNIGHT: return 3;
    default: return 0;
    }
}

// An entry with bit 0x40 does not count. If it also has bit 0x80, the next entry is dropped too,
// and so on for as long as the entry before has 0x80. With top bits {0xC0, 0x80, 0x00} the count
// goes from 3 to 0, while {0x80, 0x00} keeps both.
int EffectiveAttackerCount(const uint8_t* list, uint8_t count) {
    int effective = count;
    bool chain = false;
    for (int i = 0; i < count; ++i) {
        if (chain) {
            if (i > 0 && (list[i - 1] & 0x80)) --effective;
            else chain = false;
        }
        if (list[i] & 0x40) {
            --effective;
            if (list[i] & 0x80) chain = true;
        }
    }
    return effective;
}

// ---- Material verdicts ----

uint8_t TChessboard::EvaluateByMaterial() {
    // Gives 0 for no mate, 1 for a mate found by a short test, and 255 when the material decides
    // nothing. The branches go by the number of men and rely on the earlier ones having returned,
    // so their order matters.
    const uint8_t* c = m_aPieceCounts;
    const int whiteMen = 1 + c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP];
    // Unlike the White count, this leaves out the king: men is 2 for a king and one man against a
    // bare king.
    const int blackMen = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP];
    const int men = whiteMen + blackMen;
    const bool whiteMinorOnly = c[PC_WB] + c[PC_WN] == 1 && c[PC_WQ] + c[PC_WR] + c[PC_WP] == 0;
    auto mateInOne = [&]() -> uint8_t { return HasMateInOne() ? 1 : 0; };
    if (whiteMen == 1) return 0;
    if (men == 2) return whiteMinorOnly ? 0 : 255;
    if (men == 3) {
        if (c[PC_WN] == 2) return mateInOne();
        if (blackMen == 0 || c[PC_WQ] + c[PC_WR] + c[PC_WP] > 0 || (c[PC_WN] == 1 && c[PC_BP] == 1)) return 255;
        if (c[PC_BQ] > 0) return 0;
        return mateInOne();
    }
    if (men == 4 && whiteMen == 2) {
        if (!whiteMinorOnly) return 255;
        // A single minor piece can mate only a king on the edge, so elsewhere the mate test is
        // spared.
        if (c[PC_BP] == 0) return IsOnEdge(m_nBlackKingFile, m_nBlackKingRank) ? mateInOne() : 0;
        if (c[PC_WN] == 1 || c[PC_BQ] + c[PC_BR] == 0) return 255;
        return HasShortEndgameMate(*this) ? 1 : 0;
    }
    if (men == 4) {
        if (c[PC_WN] == 2 && whiteMen == 3 && blackMen == 1) {
            if (c[PC_BQ]) return mateInOne();
            if (c[PC_BR]) return HasShortEndgameMate(*this) ? 1 : 0;
        }
        return 255;
    }
    if (c[PC_WN] == 2 && whiteMen == 3 && c[PC_BP] + c[PC_BB] + c[PC_BN] == 0) return mateInOne();
    return 255;
}

// ---- Mirroring ----

bool TChessboard::MirrorFiles() {
    // Taken before the swap. Squares 4 and 3 are e1 and d1; the d-file counts because a board
    // already mirrored has its king there. Castling has no mirror image, so a false return tells
    // the caller that the two positions may not be equivalent.
    const bool whiteCastling =
        (m_aSquares[4] == WK || m_aSquares[3] == WK) && (m_aSquares[0] == WR || m_aSquares[7] == WR);
    const bool blackCastling =
        (m_aSquares[60] == BK || m_aSquares[59] == BK) && (m_aSquares[56] == BR || m_aSquares[63] == BR);
    // Half the files suffice, as each swap settles two squares, for example b1 (1) and g1 (6).
    // Going on to file 7 would swap them back.
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 4; ++file) std::swap(m_aSquares[8 * rank + file], m_aSquares[8 * rank + 7 - file]);
    // The image of a position that is no legal set-up is one too: it stays
    // as it stands, as the reader keeps such a position.
    TrySetUpFromSquares(true);
    if (m_pProblem) {
        m_pProblem->m_solvedRegister.SetProblemPosition(this, m_pProblem);
        // Values of 64 and above name no square and stay unchanged; 12 (e2) becomes 11 (d2).
        auto mirror = [](uint8_t& square) {
            if (square < 64) square = uint8_t(SquareOf(7 - FileOf(square), RankOf(square)));
        };
        for (auto& [number, entries] : m_pProblem->m_sortIndications.m_mapByMove)
            for (TSortIndication& entry : entries) {
                mirror(entry.m_nFrom);
                mirror(entry.m_nTo);
            }
    }
    return !whiteCastling && !blackCastling;
}

// ---- Threats ----

int TChessboard::FindShortestWhiteMates(uint16_t maxPlies, TThreatMap& threats) {
    // Tries depths of 1, 3, 5 plies and so on, and stops at the first at which a White move mates.
    // The moves mating at that depth are added to threats under its ply count and their number is
    // returned. 0 also stands for a missing context or problem, or no plies left.
    if (!m_pContext || !m_pProblem || m_shPliesLeft == 0) return 0;
    const uint16_t atRoot = m_shPliesAtRoot;
    // The register's size follows the length of the problem: a mate in five has 9 plies and gets
    // 0x4000 buckets. The largest size needs both 23 plies or more and a limit above 8192 MiB.
    uint32_t buckets = 0x400000;
    if (atRoot < 15) buckets = 0x4000;
    else if (atRoot < 23 || TempRegisterLimitMiB.load() <= 8192) buckets = 0x80000;
    m_pProblem->m_tempRegister.Resize(buckets, true);

    TChessMove moves[kListSize];
    const int count = fixed_depth_mates::GenerateWhiteMoves(*this, moves);
    // Stack slots are addressed by plies left, so each ply down writes its own slot: with 5 left
    // the child is in slot 5 and the grandchild in slot 4.
    TChessboard* const child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    const int last = std::min<int>(maxPlies, m_shPliesLeft);
    for (int d = 1; d <= last; d += 2) {
        int recorded = 0;
        for (int i = 0; i < count; ++i) {
            *child = *this;
            child->m_pParent = this;
            TChessMove move = moves[i];
            if (!child->MakeWhiteMove(move)) continue;
            const bool inCheck = child->m_nBlackChecker != kNoSquare;
            bool mates;
            if (d == 1) {
                mates = inCheck && !child->CanBlackEscapeCheck();
            } else {
                TChessMove replies[kListSize];
                int n = GenerateBlackReplies(*child, replies);
                n = child->RemoveIllegalBlackMoves(replies, uint8_t(n));
                // A checkmating move would have ended the search at depth 1, so having no reply
                // here means stalemate and the move fails.
                mates = n > 0;
                int made = 0;
                TChessboard* const grandchild = &m_pContext->m_aBoardStack[child->m_shPliesLeft];
                for (int j = 0; j < n && mates; ++j) {
                    *grandchild = *child;
                    grandchild->m_pParent = child;
                    const uint8_t r = grandchild->MakeBlackMove(replies[j], true);
                    // A refused reply cannot be played: nothing to answer.
                    if (r == 0) continue;
                    if (r != 1) {
                        mates = false;
                        break;
                    }
                    ++made;
                    // The White move and the reply use up two plies, so these tests cover the
                    // remaining 1, 3 and 5.
                    if (d == 3) mates = grandchild->HasMateInOne();
                    else if (d == 5) mates = fixed_depth_mates::IsMateWithinThreePlies(*grandchild);
                    else if (d == 7) mates = grandchild->IsMateInThree();
                }
                // When every reply was refused, Black has no move at all: mate if in check,
                // stalemate if not.
                mates = mates && (made > 0 || inCheck);
            }
            if (!mates) continue;
            char text[kMoveTextSize] = {};
            MoveToText(moves[i], text, m_aSquares[moves[i].m_nFrom], m_aSquares[moves[i].m_nTo] != 0);
            threats[uint16_t(d)].push_back(TAnnotatedMove{moves[i], text});
            ++recorded;
        }
        if (recorded > 0) return recorded;
    }
    return 0;
}

// Finds what White threatens by letting Black pass and then searching for White's shortest mates.
// In check Black may not pass, so the answer is 0.
int TChessboard::FindThreats(uint16_t maxPlies, TThreatMap& threats) {
    const int p = m_shPliesLeft;
    if (p == 0 || m_nBlackChecker != kNoSquare || !m_pContext) return 0;
    // Steps of two keep the parity: 7 with 4 plies left goes to 5 and then 3, exactly what remains
    // after the pass.
    int m = maxPlies;
    while (m > p) m -= 2;
    if (m <= 0) return 0;
    TChessboard* const passed = &m_pContext->m_aBoardStack[p];
    *passed = *this;
    passed->m_pParent = this;
    const uint8_t king = BlackKingSquare();
    // The pass is written as the king staying on its square. No make function runs, so the ply
    // count and the stop entry of the new ply are set here by hand.
    passed->m_move = TChessMove{king, king, 0, 0};
    passed->m_shPliesLeft = uint16_t(p - 1);
    m_pContext->m_aStopPly[p - 1] = 0;
    return passed->FindShortestWhiteMates(uint16_t(m), threats);
}

// Returns 0 for a move that cannot be made and for one that already mates, since nothing is left
// to threaten. The limit of 7 plies means mates in up to four White moves.
int TChessboard::FindThreatsAfterWhiteMove(const TChessMove& move, TThreatMap& threats) {
    if (m_shPliesLeft <= 1 || !m_pContext) return 0;
    TChessboard* const child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    *child = *this;
    child->m_pParent = this;
    TChessMove made = move;
    if (!child->MakeWhiteMove(made)) return 0;
    if (IsCheckmate(*child, false)) return 0;
    return child->FindThreats(7, threats);
}

// ---- Unique lines ----

bool TChessboard::HasUniqueLineAfterWhiteMove(const TChessMove& move) {
    if (!m_pContext || !m_pProblem || m_shPliesLeft == 0) return false;
    TChessProblem& problem = *m_pProblem;
    // Uniqueness can be judged only when the solver collects all keys, hence the mode set below.
    // Mode and callback belong to the problem, not to this call, and are put back before
    // returning.
    const uint8_t savedMode = problem.m_nSolveMode;
    const TRefutationCallback savedCallback = problem.m_pfnRefutationCallback;
    problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    problem.m_pfnRefutationCallback = nullptr;
    bool result = false;
    TChessboard* const child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    *child = *this;
    child->m_pParent = this;
    TChessMove made = move;
    if (child->MakeWhiteMove(made)) result = child->HasReplyWithUniqueContinuation();
    problem.m_nSolveMode = savedMode;
    problem.m_pfnRefutationCallback = savedCallback;
    return result;
}

// True when at least one Black reply leaves White exactly one solving move, and the same holds
// again after that move, down to the last ply. It and HasUniqueLineAfterWhiteMove call each other;
// with 2 plies left, one reply followed by a single key is enough.
bool TChessboard::HasReplyWithUniqueContinuation() {
    if (!m_pContext || !m_pProblem || m_shPliesLeft == 0) return false;
    TSearchContext& context = *m_pContext;
    // The solver called below works on this same context, so its thread data is saved first and
    // assigned back at the end.
    const TSearchThreadPart saved = context.CopyConstructThreadData();
    if (!context.m_pRootBoard) context.m_pRootBoard = this;
    TChessMove replies[kListSize];
    const int count = GenerateBlackReplies(*this, replies);
    TChessboard* const child = &context.m_aBoardStack[m_shPliesLeft];
    bool result = false;
    for (int i = 0; i < count && !result; ++i) {
        *child = *this;
        child->m_pParent = this;
        const uint8_t r = child->MakeBlackMove(replies[i], false);
        if (r == 0) continue;
        if (r != 1) break;
        std::vector<TChessMove> keys;
        const uint8_t solved =
            SolveRoot<0>(child, child->m_shPliesLeft, &keys, false, false, false, false, false, 1);
        // No key means the reply defends, and several mean White has a choice. Either rules out
        // this reply only, and the next is tried.
        if (solved == 0 || keys.size() != 1) continue;
        result = child->m_shPliesLeft == 1 || child->HasUniqueLineAfterWhiteMove(keys[0]);
    }
    context.AssignThreadData(saved);
    return result;
}

// ---- Saving pawn moves ----

uint8_t* ListBlackPawnsWithSavingMove(TChessboard& position, uint8_t* squares) {
    // squares[23] holds the number of entries, so the caller's array needs at least 24 bytes. The
    // entries fill 0 to 22, and the loop stops at 23 before it would write over the count.
    squares[23] = 0;
    if (!position.m_pContext) return squares;
    position.m_nSpecialHeuristics = 0;
    {
        const uint8_t king = position.BlackKingSquare();
        // The king is lifted off while its flight squares are counted, so that it does not hide
        // the squares behind it from a line piece.
        position.m_aSquares[king] = 0;
        const uint8_t flights = position.CountBlackKingFlightSquares();
        position.m_aSquares[king] = BK;
        const uint8_t* c = position.m_aPieceCounts;
        if (flights < 2 && c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] > 1)
            position.m_nSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
    }
    position.m_nHeuristicStateWord = position.ComputeHeuristicStateWord();
    TChessboard* const child = &position.m_pContext->m_aBoardStack[position.m_shPliesLeft];
    for (int s = 0; s < 64 && squares[23] < 23; ++s) {
        if (!IsBlackPawnKind(position.m_aSquares[s])) continue;
        TChessMove moves[16];
        const int n = position.GenerateBlackPieceMoves(uint8_t(s), moves);
        for (int i = 0; i < n; ++i) {
            *child = position;
            child->m_pParent = &position;
            const uint8_t r = child->MakeBlackMove(moves[i], false);
            if (r == 0) continue;
            if (r == 1 && child->FindMateIterative<11>()) continue;
            // One saving move is enough to list the pawn; the break keeps it from being entered
            // twice.
            squares[squares[23]++] = uint8_t(s);
            break;
        }
    }
    return squares;
}

// ---- Exchange evaluation ----

bool TChessboard::IsSideQuiet(uint8_t colour) const {
    // A man is in danger when the first listed attacker is worth less than it, however well
    // guarded, or when attackers outnumber defenders. A knight attacked by one rook and guarded
    // once is quiet; a rook attacked by a bishop is not.
    const uint8_t other = colour == WHITE ? BLACK : WHITE;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!(code & colour)) continue;
        uint8_t list[32];
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        const uint8_t n = other == WHITE ? ListWhiteAttackersWithXRays(f, r, list) : ListBlackAttackersWithXRays(f, r, list);
        const int attackers = EffectiveAttackerCount(list, n);
        if (attackers <= 0) continue;
        if (PieceValue(m_aSquares[list[0] & 63]) < PieceValue(code)) return false;
        if (attackers > EffectiveAttackers(*this, colour, uint8_t(s))) return false;
    }
    return true;
}

int TChessboard::BestWhiteCaptureGain() { return BestCaptureGain(*this, WHITE); }

int TChessboard::BestBlackCaptureGain() { return BestCaptureGain(*this, BLACK); }

// Expects the board after the move, which is why the mover's colour is read from the target
// square. The score is the material balance less the opponent's best capture gain, a pawn being
// 100: equal material with a knight hanging gives -300.
int TChessboard::EvaluateAfterMove(const TChessMove& move) const {
    const uint8_t moved = m_aSquares[move.m_nTo];
    const uint8_t mover = IsWhiteCode(moved) ? WHITE : BLACK;
    const uint8_t other = mover == WHITE ? BLACK : WHITE;
    TChessboard copy = *this;
    const int gain = other == WHITE ? copy.BestWhiteCaptureGain() : copy.BestBlackCaptureGain();
    int score = (MaterialOf(*this, mover) - MaterialOf(*this, other) - gain) * 100;
    if (m_shPliesLeft >= 236) {
        static constexpr uint8_t kCentre[8] = {26, 27, 28, 29, 34, 35, 36, 37}; // c4-f4, c5-f5
        int attacks = 0;
        for (uint8_t square : kCentre) {
            const int weight = FileOf(square) == 3 || FileOf(square) == 4 ? 2 : 1;
            attacks += weight * EffectiveAttackers(*this, mover, square);
        }
        score += 5 * attacks;
        if (PieceValue(moved) >= 5) {
            const int r = RankOf(move.m_nTo);
            // Rooks, queens and kings lose points the further they advance: for White 10 on the
            // first rank up to 80 on the eighth, and Black's formula mirrors this from its own
            // side.
            score += mover == WHITE ? -10 * r - 10 : 10 * r - 80;
        }
    }
    return score;
}

// Looks one move ahead, scoring each playable move on a copy of its own; on equal scores the
// earlier move stays. False means that no move could be made, and out is then untouched.
bool ChooseEngineMove(TChessboard& position, TMoveVector& out) {
    position.m_nRootKind = 2;
    TChessMove moves[kListSize];
    const bool white = position.IsWhiteToMove();
    const int count = GenerateSideMoves(position, white, moves);
    int best = -100000;
    bool chosen = false;
    TChessMove choice{};
    for (int i = 0; i < count; ++i) {
        TChessboard child = LocalChild(position);
        TChessMove move = moves[i];
        const bool made = white ? child.MakeWhiteMove(move) : child.MakeBlackMove(move, false) == 1;
        if (!made) continue;
        const int score = child.EvaluateAfterMove(moves[i]);
        if (!chosen || score > best) {
            best = score;
            choice = moves[i];
            chosen = true;
        }
    }
    if (!chosen) return false;
    // A list with its unique byte set leaves out a move it already holds; the result is true all
    // the same.
    AddMoveToMoveList(out, choice);
    return true;
}

// ---- Black's only defence ----

bool TChessboard::FindUniqueBlackDefence(TChessMove& outMove) {
    // Black to move only: an even, non-zero number of plies left.
    if (!m_pContext || m_shPliesLeft == 0 || (m_shPliesLeft & 1) != 0) return false;
    TChessMove replies[kListSize];
    const int count = GenerateBlackReplies(*this, replies);
    TChessboard* const child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    // Counts the replies that avoid the mates tested below. outMove is meaningful only with a true
    // result, because it has already been written when a second saving reply turns up.
    int saving = 0;
    for (int i = 0; i < count; ++i) {
        *child = *this;
        child->m_pParent = this;
        const uint8_t r = child->MakeBlackMove(replies[i], false);
        if (r == 0) continue;
        bool saves = r != 1;
        if (!saves) {
            // After the reply one ply fewer is left: with 6 plies the tests go up to
            // IsMateInThree, which needs 5. Shorter mates are tried first.
            const int plies = m_shPliesLeft;
            bool mated = child->HasMateInOne();
            if (!mated && plies > 3) mated = fixed_depth_mates::IsMateWithinThreePlies(*child);
            if (!mated && plies > 5) mated = child->IsMateInThree();
            if (!mated && plies > 7) mated = child->IsMateInFour();
            saves = !mated;
        }
        if (!saves) continue;
        if (++saving > 1) return false;
        outMove = replies[i];
    }
    return saving == 1;
}

// ---- Heuristics in force ----

uint32_t TChessboard::GetSpecialHeuristicsInForce() const {
    const TSearchContext* context = m_pContext;
    if (!context || context->m_nDeepeningNesting == 0) return m_nSpecialHeuristics;
    // Inside the deepening the sets are cleared for the probe: the set in
    // force is that of the first position two plies up whose thread is not
    // deepening (a split worker's chain runs into its spawner's positions).
    const TChessboard* p = this;
    for (;;) {
        // Going up two plies at a time stays with positions that have the same side to move. Where
        // the chain ends first, the highest position reached supplies the set.
        const TChessboard* g = p->m_pParent ? p->m_pParent->m_pParent : nullptr;
        if (!g) return p->m_nSpecialHeuristics;
        p = g;
        if (!p->m_pContext || p->m_pContext->m_nDeepeningNesting == 0) return p->m_nSpecialHeuristics;
    }
}

// The deepening clears the sets for its probe: the panel shows the set in
// force above it.
uint32_t TChessboard::GetShownSpecialHeuristics() const { return GetSpecialHeuristicsInForce(); }
