// Whether a search from a reached position may consult precalculated endgame
// data, and the pre-pass that decides White's moves from those data and a
// few material rules alone, before any search.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"
#include "gui/mate_search_thread.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "problem/short_notation.h"
#include "search/search_context.h"

namespace {

// The answer of the rule for many pieces. Take lets the caller ask the register, Clear switches
// the flag off, and Fallback leaves DecideRootPrecalculatedDataFlag to its later tests on plies.
// Classify looks only for Take, so Clear and Fallback both send it to ByMaterial.
enum class TDataChoice : uint8_t { Fallback, Clear, Take };

// Pawns count too, so the border between five and six covers all men but the kings.
int NonKingPieces(const TChessboard& x) {
    int n = 0;
    for (uint8_t c : x.m_aPieceCounts) n += c;
    return n;
}

// Squares are read within the board only (no out-of-bounds read).
bool LastMoveCaptured(const TChessboard& x) {
    // GenerateBlackReplies can add a move from the king's square to itself. The parent has the
    // king standing there, so without this test such a pass would read as a capture.
    if (!x.m_pParent || x.m_move.m_nFrom == x.m_move.m_nTo) return false;
    return x.m_pParent->m_aSquares[x.m_move.m_nTo & 63] != 0;
}

bool LastMovePromoted(const TChessboard& x) { return x.m_pParent && (x.m_move.m_nPromotion & 0x1F) != 0; }

}  // namespace

// The queen is lifted on X itself, not on a copy, so square and count must change together, and
// nothing may return between the lifting and the putting back.
bool IsBlackBlockedWithQueenLifted(TChessboard& x) {
    const uint8_t* c = x.m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] < 2 || c[PC_WQ] != 1) return false;
    uint8_t queen = 0;
    while (queen < 64 && x.m_aSquares[queen] != WQ) ++queen;
    if (queen >= 64) return false; // counted but not on the board: no square to lift
    x.m_aSquares[queen] = 0;
    --x.m_aPieceCounts[PC_WQ];
    TSquareList none{};
    const bool blocked = x.AreBlackPiecesBlocked(none) && x.AreWhitePiecesBlockedByBlackPawns();
    x.m_aSquares[queen] = WQ;
    ++x.m_aPieceCounts[PC_WQ];
    return blocked;
}

namespace {

// The search form lifts the lone white queen itself, at any depth.
bool IsBlackBlocked(TChessboard& x, TRootFlagForm form) {
    if (form == TRootFlagForm::Entry) return x.IsBlackBlockedWithoutWhiteQueen(false) || x.IsBlackBlockedWithoutWhiteQueen(true);
    return IsBlackBlockedWithQueenLifted(x) || x.IsBlackBlockedWithoutWhiteQueen(true);
}

// The data are read from disk: the register's own file or its packed buffer's.
bool ReadsFromDisk(TGlobalRegister& reg) {
    if (reg.UsesDiskAccess()) return true;
    RandomAccessLZWBuffer::CRandomAccessPackedBufferBase* packed = reg.GetPackedBuffer();
    return packed && packed->IsOnDisk();
}

// The rule for six or more non-king pieces.
TDataChoice ChooseForManyPieces(TChessboard& x, TRootFlagForm form) {
    // With as many plies left as at the root no move has been made yet, so the tests on the last
    // move apply only below it.
    const bool atRoot = x.m_shPliesLeft == x.m_shPliesAtRoot;
    if (!x.HasSpecialHeuristic(SH_SINGLEQUEENMATE)) {
        // Below the root a quiet last move ends the rule here. The single-queen heuristic skips
        // both this test and the blockade test.
        if (!atRoot && !LastMoveCaptured(x) && !LastMovePromoted(x)) return TDataChoice::Fallback;
        if (!IsBlackBlocked(x, form)) return TDataChoice::Fallback;
    }
    if (!atRoot) {
        if (x.m_aPieceCounts[PC_WQ] == 0) return TDataChoice::Clear;
        if (LastMoveCaptured(x) && x.m_pContext) {
            const uint8_t to = x.m_move.m_nTo & 63;
            if (x.m_pContext->m_aSingleQueenFixedSquares.Contains(to) &&
                !x.m_pContext->m_aSingleQueenFreePawnSquares.Contains(to))
                return TDataChoice::Clear;
        }
    }
    return TDataChoice::Take;
}

// Touches this one bit only; the other search flags keep their values.
void SetDataFlag(TChessboard& x, bool on) {
    if (on) x.m_shSearchFlags |= SF_PRECALCULATED_DATA;
    else x.m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
}

// The mate test of the material rules: a mate found leaves the reply undecided.
bool HasShortMate(TChessboard& x) {
    // The plies left choose the test. With 9 left, a copy cut down to 3 is tested for a mate in
    // two, so the work stays bounded and X keeps its own count.
    if (x.m_shPliesLeft <= 1) return x.HasMateInOne();
    if (x.m_shPliesLeft <= 3) return x.IsMateInTwo();
    TChessboard copy = x;
    copy.m_shPliesLeft = 3;
    return copy.IsMateInTwo();
}

// The outcomes weigh differently in RunMateSearchPrePass: Refuted settles one white move, Mate
// adds a length to compare, and a single Undecided gives up the whole pre-pass.
enum class TOutcome : uint8_t { Mate, Refuted, Undecided };

// Black pieces on the squares next to the black king.
int BlackPiecesAround(const TChessboard& x) {
    int count = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const int f = x.m_nBlackKingFile + df, r = x.m_nBlackKingRank + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            if (IsBlackPiece(x.m_aSquares[SquareOf(f, r)])) ++count;
        }
    }
    return count;
}

bool BlackKingInCorner(const TChessboard& x) {
    return (x.m_nBlackKingFile == 0 || x.m_nBlackKingFile == 7) && (x.m_nBlackKingRank == 0 || x.m_nBlackKingRank == 7);
}

// The rules run in order, and each relies on the cases the earlier ones have taken out. The result
// is Refuted or Undecided, never Mate, because material alone gives no length for the caller's d.
TOutcome ByMaterial(TChessboard& x) {
    const uint8_t* c = x.m_aPieceCounts;
    // These are counts. Inside this function WQ hides the piece code of the same name used when
    // the queen is lifted.
    const int WQ = c[PC_WQ], WR = c[PC_WR], WB = c[PC_WB], WN = c[PC_WN], WP = c[PC_WP];
    const int BQ = c[PC_BQ], BR = c[PC_BR], BB = c[PC_BB], BN = c[PC_BN], BP = c[PC_BP];
    const bool edge = (x.m_shStateFlags & STF_EDGE_DISTANCE) != 0;
    auto mateTest = [&](bool oneMoveOnly) {
        if (edge) return TOutcome::Refuted;
        const bool mate = oneMoveOnly ? x.HasMateInOne() : HasShortMate(x);
        return mate ? TOutcome::Undecided : TOutcome::Refuted;
    };
    if (WQ > 0 || WR > 0) return TOutcome::Undecided;
    if (WN + WB > 2) return TOutcome::Undecided;
    if (WN == 2 && WP > 0) return TOutcome::Undecided;
    if (WN == 2 && BP > 0) return TOutcome::Undecided;
    // Here White has just two knights and Black has no pawn. With no black officer either, only a
    // capture by Black's reply or by White's move before it keeps the position open, and the edge
    // flag overrules even that.
    if (WN == 2) {
        const int officers = BQ + BR + BB + BN;
        if (officers == 0) {
            if (edge) return TOutcome::Refuted;
            const bool capture = LastMoveCaptured(x) || (x.m_pParent && LastMoveCaptured(*x.m_pParent));
            return capture ? TOutcome::Undecided : TOutcome::Refuted;
        }
        if (BB + BN > 0) return TOutcome::Undecided;
        // Only black queens are left at this point, so a mate in one is the only thing looked for;
        // with a black rook the longer test runs.
        if (BR == 0) return mateTest(true);
        return mateTest(false);
    }
    if (WN == 0 && WB == 0) {
        if (WP == 0) return TOutcome::Refuted;
        return x.AreWhitePawnsOutOfPlay() ? TOutcome::Refuted : TOutcome::Undecided;
    }
    // Past this line White has exactly one bishop or one knight and no pawn.
    if (WN + WB == 2 || WP > 0) return TOutcome::Undecided;
    if (WB == 1) {
        const int around = BlackPiecesAround(x);
        if (around == 0) return TOutcome::Refuted;
        const uint8_t k = x.BlackKingSquare();
        if (BlackKingInCorner(x) || around > 1 || k == SquareOf(6, 7) || k == SquareOf(1, 7)) return TOutcome::Undecided;
        return TOutcome::Refuted;
    }
    // One white knight alone.
    const bool rookFilePawn = (x.m_nBlackKingFile == 0 || x.m_nBlackKingFile == 7) &&
                              x.HasBlackPawnOnFile(x.m_nBlackKingFile);
    // Black pawns count among the two men needed here. A king on a rook file with its own pawn on
    // that file skips the test.
    if (!rookFilePawn && BQ + BR + BB + BN + BP < 2) return TOutcome::Refuted;
    if (BP > 0) return TOutcome::Undecided;
    // Without black pawns a score decides. With the edge flag clear, one neighbour and no corner,
    // it is 1 + 3 = 4: undecided at king distance 2, where 4 is enough, but refuted at distance 3,
    // where 5 is needed.
    int s = BlackPiecesAround(x);
    if (BlackKingInCorner(x)) s += 2;
    if (!edge) s += 3;
    const int distance = std::max(std::abs(x.m_nWhiteKingFile - x.m_nBlackKingFile),
                                  std::abs(x.m_nWhiteKingRank - x.m_nBlackKingRank));
    const int t = distance > 2 ? 5 : 4;
    return s < t ? TOutcome::Refuted : TOutcome::Undecided;
}

// Position X after Black's reply, White to move.
TOutcome Classify(TChessboard& x, uint16_t& d) {
    // D is written only together with Mate. A position with bare kings, or with castling or en
    // passant still open, skips the data and goes to ByMaterial, as does one for which no register
    // is found.
    const int n = NonKingPieces(x);
    if (x.IsFreeOfCastlingAndEnPassant() && n > 0) {
        bool take = n <= 5;
        if (!take) take = ChooseForManyPieces(x, TRootFlagForm::Entry) == TDataChoice::Take;
        if (take) {
            if (TGlobalRegister* reg = GetGlobalRegister(&x)) {
                const int16_t plies = reg->IsMateByIndex(&x);
                g_globalRegisterSet.ReleaseRegister(reg, false);
                // A negative answer means the data hold nothing for X: taken
                // as a length it would file a move that may not mate as a key.
                if (plies > 0) {
                    d = uint16_t(plies);
                    return TOutcome::Mate;
                }
                if (plies == 0) return TOutcome::Refuted;
                return TOutcome::Undecided;
            }
        }
    }
    return ByMaterial(x);
}

// The lists hold 256 moves: the counts stop below that (no write beyond).
uint8_t GenerateWhiteMoves(TChessboard& p, TChessMove* moves) {
    if (GetCheckKind(p) != 0) return p.GenerateWhiteCheckEvasions(moves);
    int count = 0;
    TChessMove piece[256];
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!IsWhitePiece(p.m_aSquares[sq])) continue;
        const uint8_t k = p.GenerateWhitePieceMoves(sq, piece);
        for (uint8_t i = 0; i < k && count < 255; ++i) moves[count++] = piece[i];
    }
    // The count must fit in eight bits: 256 moves would come back as 0, hence the stop at 255.
    return uint8_t(count);
}

uint8_t GenerateBlackReplies(TChessboard& p, TChessMove* moves) {
    if (GetCheckKind(p) != 0) return p.GenerateBlackCheckEvasions(moves);
    int count = 0;
    TChessMove piece[256];
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!IsBlackPiece(p.m_aSquares[sq])) continue;
        const uint8_t k = p.GenerateBlackPieceMoves(sq, piece);
        for (uint8_t i = 0; i < k && count < 255; ++i) moves[count++] = piece[i];
    }
    // In this mode Black may also pass, written as the king moving to its own square. In check the
    // function has already returned, so no pass is offered there.
    if ((p.m_nMoveRestriction & MR_MODE) != 0 && count < 255) {
        const uint8_t king = p.BlackKingSquare();
        moves[count++] = TChessMove{king, king, 0, 0};
    }
    return uint8_t(count);
}

// Puts P's special heuristics back on every way out of the pre-pass.
struct THeuristicsRestore {
    // Holds a reference, so it must not outlive P. The destructor also covers the early return on
    // an undecided reply.
    TChessboard& m_p;
    TSpecialHeuristics m_set;
    uint32_t m_word;
    explicit THeuristicsRestore(TChessboard& p) : m_p(p), m_set(p.m_nSpecialHeuristics), m_word(p.m_nHeuristicStateWord) {}
    ~THeuristicsRestore() {
        m_p.m_nSpecialHeuristics = m_set;
        m_p.m_nHeuristicStateWord = m_word;
    }
};

} // namespace

// The first test that fits sets or clears the flag. A register found in the first block settles
// it; otherwise the later tests on plies and on an already loaded register decide.
void DecideRootPrecalculatedDataFlag(TChessboard& position, TRootFlagForm form) {
    const uint16_t plies = position.m_shPliesLeft;
    if (plies >= 11 && MaxMemRatioForPrecalculatedData.load() > 0) {
        const int n = NonKingPieces(position);
        if (n == 0) {
            SetDataFlag(position, false);
            return;
        }
        TDataChoice choice = TDataChoice::Take;
        if (n >= 6) choice = ChooseForManyPieces(position, form);
        if (choice == TDataChoice::Clear) {
            SetDataFlag(position, false);
            return;
        }
        if (choice == TDataChoice::Take) {
            if (TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &position)) {
                // Data on disk need a deeper search to be used: with 11 or 12 plies left they
                // clear the flag, from 13 on they set it. Data in memory set it from 11.
                SetDataFlag(position, !(ReadsFromDisk(*reg) && plies < 13));
                g_globalRegisterSet.ReleaseRegister(reg, false);
                return;
            }
        }
    }
    // With 3 or 4 plies left the data are considered only if White has a queen.
    if (plies < 3 || (plies < 5 && position.m_aPieceCounts[PC_WQ] == 0)) {
        SetDataFlag(position, false);
        return;
    }
    const TGlobalRegister* reg = PeekGlobalRegister(position);
    SetDataFlag(position, reg && reg->IsLoaded() && !reg->UsesDiskAccess() && !reg->IsPacked());
}

void BuildPrePassTexts(const TPrePassTable& table, TChessboard& P, uint16_t Q, uint16_t S,
                       TMoveVector& foundMoves, std::wstring& resultText, std::wstring& beyondText) {
    for (const auto& [V, moves] : table) {
        if (V == 0 || moves.empty()) continue;
        // Turns plies into a move number, shifted by the difference between S and Q. With Q = 5, S
        // = 9 and V = 3 it gives (9 + 3 - 5 + 1) / 2 = 4.
        const int m = (int(S) + int(V) - int(Q) + 1) / 2;
        if (V <= Q)
            for (const TChessMove& move : moves) AddMoveToMoveList(foundMoves, move);
        if (!resultText.empty()) resultText += V > Q ? L" >> #" + std::to_wstring(m) + L" " : L" | ";
        resultText += FormatKeyMovesOn(moves, P, true);
        // Filled only while no move has been found within Q.
        if (foundMoves.m_moves.empty())
            beyondText += L" >> #" + std::to_wstring(m) + L" " + FormatKeyMovesOn(moves, P, false);
    }
}

// True means that each legal white move got its row in the table. On false the output arguments
// are untouched, because they are written only after the loop is complete.
bool RunMateSearchPrePass(TChessboard& P, uint16_t Q, uint16_t S, TMoveVector& foundMoves,
                          std::wstring& resultText, std::wstring& beyondText) {
    if (Q < 3 || !P.m_pContext) return false; // no board stack: a null read
    TGlobalRegisterHolder data(P.GetNodeGlobalRegister());
    if (!data.Get()) return false;

    TChessMove whiteMoves[256];
    const uint8_t whiteCount = GenerateWhiteMoves(P, whiteMoves);
    TPrePassTable table;
    {
        THeuristicsRestore restore(P);
        // The boards below are copies of P, so the reduced set and its recomputed state word must
        // be in place before the loop starts.
        P.m_nSpecialHeuristics &= SH_SINGLEQUEENMATE;
        P.m_nHeuristicStateWord = P.ComputeHeuristicStateWord();
        TChessboard* stack = P.m_pContext->m_aBoardStack;
        for (uint8_t w = 0; w < whiteCount; ++w) {
            TChessboard& child = stack[P.m_shPliesLeft];
            child = P;
            // The copy brought along P's own parent. LastMoveCaptured needs the board just before
            // the move, so the link is set anew here and again for each reply.
            child.m_pParent = &P;
            TChessMove move = whiteMoves[w];
            if (!child.MakeWhiteMove(move)) continue;
            TChessMove replies[256];
            const uint8_t replyCount = GenerateBlackReplies(child, replies);
            bool anyLegal = false, refuted = false;
            uint16_t longest = 0;
            for (uint8_t b = 0; b < replyCount && !refuted; ++b) {
                TChessboard& after = stack[child.m_shPliesLeft];
                after = child;
                after.m_pParent = &child;
                TChessMove reply = replies[b];
                const uint8_t made = after.MakeBlackMove(reply, false);
                if (made == 0) continue;
                // This result refutes White's move at once, while 0 merely skips the reply and
                // does not count it as legal.
                if (made == 255) {
                    refuted = true;
                    break;
                }
                anyLegal = true;
                uint16_t d = 0;
                switch (Classify(after, d)) {
                // Black chooses the longest defence, so the largest length counts.
                case TOutcome::Mate: longest = std::max(longest, d); break;
                case TOutcome::Refuted: refuted = true; break;
                case TOutcome::Undecided: return false;
                }
            }
            if (refuted) table[0].push_back(whiteMoves[w]);
            else if (anyLegal) table[uint16_t(longest + 2)].push_back(whiteMoves[w]);
            else table[GetCheckKind(child) != 0 ? 1 : 0].push_back(whiteMoves[w]);
        }
    }
    // The block above has ended, so P has its own heuristics back before the moves are formatted
    // on it.
    BuildPrePassTexts(table, P, Q, S, foundMoves, resultText, beyondText);
    return true;
}
