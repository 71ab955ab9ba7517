// Verdicts on single black pawns for the reply ordering: does a pawn run,
// can White stop or win it, and the split of Black's pawns into the pawns
// White can win and the blocked ones. Everything lifted for a test is put
// back before returning.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/pin_safe_step.h"
#include "heuristics/special_heuristics.h"

namespace {

constexpr int kListRoom = 28;

// Run and RunNoFlag mark a stopped pawn 254 and walk on; the two threat
// forms give 0 at once. Threatening judges a blockade of the promotion square
// by White's reserve moves, ThreatVerdict by White's other moves at all.
enum class TVerdictForm { Run, RunNoFlag, ThreatVerdict, Threatening };

inline bool IsThreatForm(TVerdictForm form) {
    return form == TVerdictForm::ThreatVerdict || form == TVerdictForm::Threatening;
}

using trial_moves::TLiftedSquare;

inline int8_t F(int s) { return int8_t(FileOf(s)); }
inline int8_t R(int s) { return int8_t(RankOf(s)); }

int OfficerMaterial(const TChessboard& b, int colour) {
    return Material(b, colour) - b.m_aPieceCounts[PC_WP + colour];
}

// Whether a white piece on a path square stops the pawn only by force: the
// wide judgement gives Black's pawns more credit when White is thin on
// pieces or Black has counterplay.
bool IsWideJudgement(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const int whiteOfficers = Officers(b, 0);
    const int whiteHeavy = c[PC_WQ] + c[PC_WR];
    if (whiteOfficers == 1) return true;
    if (whiteOfficers == 2 && whiteHeavy == 0) return true;
    if (whiteOfficers == 2) {
        const int blackHeavy = c[PC_BQ] + c[PC_BR];
        if (Officers(b, 1) + (blackHeavy >= 2 ? 1 : 0) >= 4) return true;
    }
    const int blackOfficers = Officers(b, 1);
    if (b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && blackOfficers > 0 && b.CountBlackPawnsNearPromotion(true) >= 3)
        return true;
    if (OfficerMaterial(b, 1) < 11) return false;
    const int free = int(b.CountBlackFreeMaterial()) - c[PC_BP];
    if (free < 11) return false;
    if (free < (3 * OfficerMaterial(b, 0)) / 2) return false;
    const uint8_t king = b.BlackKingSquare();
    TLiftedSquare lifted(b, king);
    return b.CountBlackKingFlightSquares() >= 3;
}

// The pawn's file is kept by pawns or the white king: no square of the
// three files below rank i holds the white king, a white pawn or a black pawn.
bool IsLaneBelowClear(const TChessboard& b, int file, int i) {
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
        for (int r = 0; r < i; ++r) {
            const uint8_t c = b.m_aSquares[SquareOf(f, r)];
            if (c == WK || c == WP || IsBlackPawnKind(c)) return false;
        }
    return true;
}

uint8_t Verdict(TChessboard& b, int8_t a, int8_t rank, TVerdictForm form, uint8_t* flag);

// The verdict on a capture square, through the member of its form.
uint8_t InnerVerdict(TChessboard& b, int8_t file, int8_t rank, TVerdictForm form) {
    switch (form) {
    case TVerdictForm::ThreatVerdict: return b.GetBlackPawnThreatVerdict(file, rank);
    case TVerdictForm::Threatening: return b.IsBlackPawnThreatening<2>(file, rank);
    default: return b.GetBlackPawnRunVerdictNoFlag(file, rank);
    }
}

// The blocked-pawn outcome: 0, raising the caller's flag when White holds the
// pawn with a piece alone (no pawn or king of either side nearby below).
uint8_t HeldPawn(TChessboard& b, int a, int i, TVerdictForm form, uint8_t* flag, bool blocker, bool wide) {
    if (form != TVerdictForm::Run || !flag) return 0;
    if (blocker) {
        if (!wide) return 0;
        const uint8_t code = b.m_aSquares[SquareOf(a, i)];
        if (code == WK || code == WP) return 0;
    }
    if (i > 0 && !IsLaneBelowClear(b, a, i)) return 0;
    if (blocker && b.IsSquareAttackedByWhite(int8_t(a), int8_t(i))) return 0;
    *flag = 1;
    return 0;
}

// A white piece on the promotion square of a pawn about to promote, with
// the wide judgement: is the blockade itself in danger.
uint8_t BlockadeThreatVerdict(TChessboard& b, int a) {
    const uint8_t bk = b.BlackKingSquare();
    const uint8_t t = uint8_t(SquareOf(a, 0)), p = uint8_t(SquareOf(a, 1));
    if (KingDistance(bk, t) == 1) {
        if (b.IsSquareAttackedByWhite(int8_t(a), 0) && !b.IsSquareAttackedByBlackExceptKing(int8_t(a), 0)) return 0;
    } else if (!b.IsSquareAttackedByBlackExceptKing(int8_t(a), 0)) {
        return 0;
    }
    if (KingDistance(bk, p) != 1 && !b.IsSquareAttackedByBlackExceptKing(int8_t(a), 1) &&
        b.IsSquareAttackedByWhite(int8_t(a), 1))
        return 0;
    if (b.IsSquareAttackedByWhite(int8_t(a), 0)) return 0;
    // White can still bring another guard to the blockade square.
    TChessMove guards[2 * kMaxMoves];
    if (b.GenerateWhiteMovesAttackingSquare(int8_t(a), 0, guards) != 0) return 0;
    return 255;
}

uint8_t BlockerRunVerdict(TChessboard& b, int a, int i, int rank, bool wide, TVerdictForm form, uint8_t* flag) {
    if (i == 0 && rank == 1 && wide) {
        const uint8_t bk = b.BlackKingSquare();
        const uint8_t t = uint8_t(SquareOf(a, 0));
        const bool kingHolds = KingDistance(bk, t) == 1 && !b.IsSquareAttackedByWhite(int8_t(a), 0);
        if (kingHolds || b.IsSquareAttackedByBlackExceptKing(int8_t(a), 0)) {
            const bool pawnLost = KingDistance(bk, SquareOf(a, 1)) != 1 &&
                                  !b.IsSquareAttackedByBlackExceptKing(int8_t(a), 1) &&
                                  b.IsSquareAttackedByWhite(int8_t(a), 1);
            if (!pawnLost && !b.IsSquareAttackedByWhite(int8_t(a), 0)) {
                TChessMove moves[256];
                if (b.GenerateWhiteMovesExceptPiece(int8_t(a), 0, moves) == 0) return 255;
            }
        }
    }
    return HeldPawn(b, a, i, form, flag, true, wide);
}

// The pawn on (a, rank) with White to move: can White take it at once.
// Returns 0 (taken), 254 (Run forms: taken, walk on) or the provisional
// verdict 1 or 255.
uint8_t WhiteToMoveStart(TChessboard& b, int8_t a, int8_t rank, TVerdictForm form, bool& stop) {
    const uint8_t s = uint8_t(SquareOf(a, rank));
    const bool threat = IsThreatForm(form);
    const uint8_t taken = threat ? 0 : 254;
    stop = false;
    const uint8_t wk = b.WhiteKingSquare();
    if (KingDistance(wk, s) == 1) {
        bool defended;
        {
            TLiftedSquare lifted(b, wk);
            defended = b.IsSquareAttackedByBlack(a, rank);
        }
        if (!defended) {
            stop = threat;
            return taken;
        }
    }
    if (b.CanWhitePawnCaptureOnSquare(a, rank)) {
        stop = threat;
        return taken;
    }
    // The first attacker pinned against its king (marked) leaves the pawn standing.
    uint8_t attacker = kNoSquare;
    const bool found = form == TVerdictForm::Threatening ? b.FindWhiteAttackerExceptKingMarkingPins(a, rank, &attacker)
                                                          : b.FindFirstWhiteAttackerExceptKing(a, rank, &attacker);
    if (!found || attacker >= 64) return 1;
    // Threatening asks the unmarked pawn (0x82); the other forms a pawn of
    // either marking.
    const bool pawn = form == TVerdictForm::Threatening ? b.m_aSquares[s] == BP : IsBlackPawnKind(b.m_aSquares[s]);
    if (!pawn || Officers(b, 0) != 1) {
        stop = threat;
        return taken;
    }
    if (b.m_aPieceCounts[PC_BP] > 0 && rank < 6) {
        for (int df : {-1, 1}) {
            const int pf = a + df;
            if (pf < 0 || pf > 7) continue;
            const uint8_t p = uint8_t(SquareOf(pf, rank + 1));
            if (IsBlackPawnKind(b.m_aSquares[p]) && pin_safe::IsStepSafe(b, p, -df, -1, false))
                return 255;
        }
    }
    if (KingDistance(b.BlackKingSquare(), s) <= 1) return 255;
    if (b.TestPiecePlacement(attacker, s)) {
        stop = threat;
        return taken;
    }
    return 255;
}

uint8_t Verdict(TChessboard& b, int8_t a, int8_t rank, TVerdictForm form, uint8_t* flag) {
    const uint8_t s = uint8_t(SquareOf(a, rank));
    uint8_t result = 1;
    if (b.IsWhiteToMove()) {
        bool stop = false;
        result = WhiteToMoveStart(b, a, rank, form, stop);
        if (stop) return result;
    } else {
        const TVerdictForm inner = form == TVerdictForm::Run ? TVerdictForm::RunNoFlag : form;
        for (int df : {-1, 1}) {
            const int cf = a + df;
            if (cf < 0 || cf > 7 || rank == 0) continue;
            const uint8_t c = uint8_t(SquareOf(cf, rank - 1));
            if (!IsWhitePiece(b.m_aSquares[c])) continue;
            if (rank != 1 && InnerVerdict(b, int8_t(cf), int8_t(rank - 1), inner) == 0) continue;
            bool attacked;
            {
                TLiftedSquare lifted(b, s);
                attacked = b.IsSquareAttackedByWhiteScanning(int8_t(cf), int8_t(rank - 1));
            }
            if (!attacked) return 1;
        }
    }
    const bool wide = IsWideJudgement(b);
    const uint8_t bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
    for (int i = rank - 1; i >= 0; --i) {
        const uint8_t t = uint8_t(SquareOf(a, i));
        const uint8_t code = b.m_aSquares[t];
        if (IsBlackPawnKind(code)) return 0;
        if (IsWhitePiece(code)) {
            if (form == TVerdictForm::Threatening) return (i == 0 && rank == 1 && wide) ? BlockadeThreatVerdict(b, a) : 0;
            return BlockerRunVerdict(b, a, i, rank, wide, form, flag);
        }
        uint8_t list[kListRoom];
        uint8_t n;
        if (wide) {
            n = b.ListUnpinnedWhiteAttackersExceptKing(a, int8_t(i), list);
        } else {
            n = b.FindUnpinnedWhiteAttackerExceptKing(a, int8_t(i), list) ? 1 : 0;
        }
        if (n > 0) {
            if (!wide) return 0;
            for (int k = 0; k < n; ++k)
                if (list[k] < 64 && b.m_aSquares[list[k]] == WP) return 0;
            if (b.IsSquareAttackedByBlackExceptKing(a, int8_t(i))) {
                result = 255;
            } else if (n > 1) {
                return 0;
            } else if (KingDistance(bk, t) > 1 || KingDistance(wk, t) <= 1) {
                return HeldPawn(b, a, i, form, flag, false, wide);
            } else {
                result = 255;
            }
        }
        if (KingDistance(wk, t) == 1 && !b.IsSquareAttackedByBlack(a, int8_t(i))) return 0;
    }
    return result;
}

} // namespace

uint8_t TChessboard::GetBlackPawnRunVerdict(int8_t file, int8_t rank, uint8_t* flag) {
    return Verdict(*this, file, rank, TVerdictForm::Run, flag);
}

uint8_t TChessboard::GetBlackPawnRunVerdictNoFlag(int8_t file, int8_t rank) {
    return Verdict(*this, file, rank, TVerdictForm::RunNoFlag, nullptr);
}

uint8_t TChessboard::GetBlackPawnThreatVerdict(int8_t file, int8_t rank) {
    return Verdict(*this, file, rank, TVerdictForm::ThreatVerdict, nullptr);
}

uint8_t TChessboard::IsBlackPawnThreatening(int8_t file, int8_t rank) {
    return Verdict(*this, file, rank, TVerdictForm::Threatening, nullptr);
}

void TChessboard::TestBlackPromotionStep(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file, int8_t rank) {
    out[0] = 0;
    out[1] = 0;
    const uint8_t pawn = uint8_t(SquareOf(pawnFile, pawnRank)), target = uint8_t(SquareOf(file, rank));
    if ((m_nBlackChecker & 0x80) == 0 && m_nBlackChecker != target) return; // in check from elsewhere
    if (!pin_safe::IsStepSafe(*this, pawn, Sign(file - pawnFile), Sign(rank - pawnRank), false)) return;
    TLiftedSquare lifted(*this, pawn);
    uint8_t attacker = kNoSquare;
    if (FindUnpinnedWhiteAttackerExceptKing(file, rank, &attacker)) return;
    const bool safe = KingDistance(WhiteKingSquare(), target) != 1 || IsSquareAttackedByBlack(file, rank);
    out[0] = safe ? 1 : 0;
    out[1] = safe ? 8 : 0;
}

bool TChessboard::TestPiecePlacement(uint8_t pieceSquare, uint8_t target) {
    for (int f = 0; f < 8; ++f) {
        const uint8_t p = uint8_t(SquareOf(f, 1));
        const uint8_t front = uint8_t(SquareOf(f, 0));
        // exact code: a marked pawn's push is refused, so it never promotes
        if (p == target || m_aSquares[p] != BP || m_aSquares[front] != 0) continue;
        uint8_t list[kListRoom];
        if (ListUnpinnedWhiteAttackersExceptKing(int8_t(f), 0, list) != 1 || list[0] != pieceSquare) continue;
        if (KingDistance(WhiteKingSquare(), front) == 1) continue;
        bool stillGuarded, check;
        {
            TTemporaryMove capture(this, pieceSquare, target, 0);
            stillGuarded = IsSquareAttackedByWhite(int8_t(f), 0);
            check = IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank);
        }
        if (!stillGuarded && !check) return false;
    }
    return true;
}

namespace {

// The white king next to the pawn with Black not covering it, a free white
// piece, or en passant right after the pawn's double step.
bool CanWhiteTakeBlackPawn(TChessboard& b, uint8_t s) {
    const int8_t f = F(s), r = R(s);
    const uint8_t wk = b.WhiteKingSquare();
    const uint8_t checker = b.m_nWhiteChecker;
    if (checker != kNoSquare && checker != s) {
        if (KingDistance(wk, s) != 1) return false;
        TLiftedSquare lifted(b, wk);
        return !b.IsSquareAttackedByBlack(f, r);
    }
    if (KingDistance(wk, s) == 1) {
        TLiftedSquare lifted(b, wk);
        if (!b.IsSquareAttackedByBlack(f, r)) return true;
    }
    uint8_t out = kNoSquare;
    if (b.FindUnpinnedWhiteAttackerExceptKing(f, r, &out)) return true;
    if (r != 4 || !b.m_pParent || !b.IsWhiteToMove()) return false;
    if (b.m_move.m_nTo != s || b.m_move.m_nFrom != SquareOf(f, 6)) return false;
    for (int df : {-1, 1}) {
        const int pf = f + df;
        if (pf < 0 || pf > 7 || b.m_aSquares[SquareOf(pf, 4)] != WP) continue;
        if (!b.DoesWhiteMoveExposeOwnKing(MakeMove(uint8_t(SquareOf(pf, 4)), uint8_t(SquareOf(f, 5))))) return true;
    }
    return false;
}

} // namespace

void TChessboard::ClassifyBlackPawns(TSquareList& winnable, uint8_t* marks, TSquareList& blocked) {
    for (uint8_t s = 0; s < 64; ++s) {
        // exact code: the classification takes the plain pawn code
        if (m_aSquares[s] != BP) continue;
        uint8_t flag = 0;
        if (AssessBlackPawn(F(s), R(s), &flag) != 0) {
            uint8_t mark = 0;
            if (CanWhiteTakeBlackPawn(*this, s)) mark = CanWhiteReachSquareLegally(F(s), R(s)) ? 2 : 1;
            marks[winnable.m_nCount] = mark;
            winnable.Insert(s);
        } else if (flag) {
            blocked.Insert(s);
        }
    }
}

void TChessboard::CollectBlackPawnsByMobility(TSquareList& mobile, uint8_t* /*marks*/, TSquareList& blocked) {
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        uint8_t flag = 0;
        if (AssessBlackPawn(F(s), R(s), &flag) != 0)
            mobile.Insert(s);
        else if (flag)
            blocked.Insert(s);
    }
}

bool TChessboard::HasPawnOrKingAheadOnAdjacentFiles(int8_t file, int8_t rank) const {
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
        for (int r = rank + 1; r <= 6; ++r) {
            const uint8_t c = m_aSquares[SquareOf(f, r)];
            if (c == WP || c == BP || c == WK) return true;
        }
    return false;
}

// The text of this test is a single line; its "further step" is read as the
// widest one (any step straight on to an empty square, a step to the first
// rank counting as a threat), so that a doubtful step keeps its mate test.
bool TChessboard::DoesBlackPawnStepThreaten() const {
    const uint8_t s = m_move.m_nTo;
    if (s >= 64 || !IsBlackPawnKind(m_aSquares[s])) return true;
    const int f = FileOf(s), r = RankOf(s);
    const auto hitsOfficer = [&](int rank) {
        for (const int df : {-1, 1}) {
            const int g = f + df;
            if (g < 0 || g > 7) continue;
            const uint8_t code = m_aSquares[rank * 8 + g];
            if (IsWhitePiece(code) && (code & 0x1F) >= 4) return true;
        }
        return false;
    };
    if (r == 0 || hitsOfficer(r - 1)) return true;
    if (m_aSquares[s - 8] != 0) return false;
    return r == 1 || hitsOfficer(r - 2);
}
