// Small fixed-depth material searches of the main scoring loop, played by
// copy-make on the thread's ply stack: White's capture gains, Black winning a
// piece back, every reply leaving White a gain, winning Black's last officer.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/special_heuristics.h"
#include "search/black_node_replies.h"
#include "search/filter_main_loop.h"
#include "search/light_promotion_tests.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

using main_loop::PieceValue;

uint8_t BlackOfficers(const TChessboard& b) {
    return uint8_t(b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] +
                   b.m_aPieceCounts[PC_BN]);
}

TChessboard& NextSlot(const TChessboard& b) {
    TChessboard& slot = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    slot = b;
    slot.m_pParent = &b;
    return slot;
}

// Black's replies with the pass of one-colour play; a list too long for the
// array counts as none (every caller then answers the cautious way).
uint8_t GenerateBlackReplies(TChessboard& b, TChessMove* moves) {
    const int n = black_node::GenerateAllBlackReplies(b, moves);
    return uint8_t(n < 0 ? 0 : n);
}

// A piece whose moves might not fit is left out (no write past the list):
// White's moves left out only lose gains.
uint8_t GenerateWhiteCandidates(TChessboard& b, TChessMove* moves) {
    if (b.m_nWhiteChecker != kNoSquare) return b.GenerateWhiteCheckEvasions(moves);
    int n = 0;
    for (int s = 0; s < 64 && n < kMaxMoves - 32; ++s)
        if (IsWhitePiece(b.m_aSquares[s])) n += b.GenerateWhitePieceMoves(uint8_t(s), moves + n);
    return uint8_t(n);
}

// What the move just made on `child` took (en passant included).
int TakenValue(const TChessboard& child) {
    const TChessboard& parent = *child.m_pParent;
    const uint8_t to = child.m_move.m_nTo & 63, from = child.m_move.m_nFrom & 63;
    const uint8_t taken = parent.m_aSquares[to];
    if (taken != 0 && from != to) return PieceValue(taken);
    const uint8_t moved = parent.m_aSquares[from] & 0x1F;
    if (moved == PK_PAWN && FileOf(from) != FileOf(to)) return 1;
    return 0;
}

int PromotionValue(const TChessMove& move, int less) {
    const uint8_t kind = move.PromotionKind();
    return kind ? PieceValue(kind) - less : 0;
}

// The capture-gain search; `gainRules` selects the variant of the
// follow-up test (promotion worth 3 less, a 7th-rank pawn worth 3 to Black,
// no officer condition). A king limit from 2 up to 254 leaves out the black
// king's moves onto squares at most limit - 2 from the nearest edge, and at
// the last white ply hands a king near the edge to the leaf test.
int CaptureGainSearch(TChessboard& b, int plies, int threshold, int balance, TChessMove* out, bool gainRules,
                      int kingLimit = 255) {
    if (plies <= 0 || !CanSearchBelow(b)) return 0;
    TChessMove moves[kMaxMoves];
    const bool limitKing = kingLimit >= 2 && kingLimit < 255;
    if (plies & 1) {
        const uint8_t n = GenerateWhiteCandidates(b, moves);
        const uint8_t kingSquare = b.BlackKingSquare();
        const bool kingNearEdge = limitKing && main_loop::EdgeDistance(FileOf(kingSquare)) < kingLimit &&
                                  main_loop::EdgeDistance(RankOf(kingSquare)) < kingLimit;
        int winners = 0;
        for (int i = 0; i < n; ++i) {
            TChessboard& c = NextSlot(b);
            TChessMove move = moves[i];
            if (!c.MakeWhiteMove(move)) continue;
            const int g = TakenValue(c) + PromotionValue(move, gainRules ? 3 : 1);
            bool wins = false;
            if (g + balance >= threshold) {
                const int u = std::max<int>(c.GetBlackPawnPromotionGain(), c.GetBlackBestCaptureValue());
                const int net = g + balance - u;
                wins = net >= threshold && (gainRules || BlackOfficers(c) == 0 || net >= 11);
            }
            if (!wins && plies > 1)
                wins = CaptureGainSearch(c, plies - 1, threshold, g + balance, nullptr, gainRules, kingLimit) != 0;
            // At the last ply a black king held near the edge may be mated
            // instead of losing material.
            else if (!wins && gainRules && kingNearEdge && g + balance >= 0)
                wins = c.CanBlackKingBeMatedNearEdge();
            if (!wins) continue;
            if (!out) return 1;
            moves[i].m_nScore = 0;
            out[winners++] = moves[i];
        }
        return winners;
    }
    const uint8_t n = GenerateBlackReplies(b, moves);
    const uint8_t blackKing = b.BlackKingSquare();
    bool any = false;
    for (int i = 0; i < n; ++i) {
        TChessMove move = moves[i];
        if (limitKing && !move.IsNull() && (move.m_nFrom & 63) == blackKing) {
            const uint8_t to = move.m_nTo & 63;
            if (std::min(main_loop::EdgeDistance(FileOf(to)), main_loop::EdgeDistance(RankOf(to))) <= kingLimit - 2) continue;
        }
        TChessboard& c = NextSlot(b);
        const uint8_t made = c.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return 0;
        any = true;
        int lost = TakenValue(c) + PromotionValue(move, 1);
        if (gainRules && c.m_pParent->m_aSquares[move.m_nTo & 63] == WP && RankOf(move.m_nTo) == 6) lost = 3;
        if (!CaptureGainSearch(c, plies - 1, threshold, balance - lost, nullptr, gainRules, kingLimit)) return 0;
    }
    if (!any) return b.m_nBlackChecker != kNoSquare ? 1 : 0;
    return 1;
}

} // namespace

uint8_t TChessboard::FindWhiteCaptureGains(uint8_t plies, int16_t threshold, int16_t balance, TChessMove* out) {
    return uint8_t(CaptureGainSearch(*this, plies, threshold, balance, out, false));
}

bool TChessboard::IsWinWithMaterialDeficit(uint8_t plies, int16_t deficit, int16_t balance) {
    return CaptureGainSearch(*this, plies, deficit, balance, nullptr, false) != 0;
}

bool TChessboard::CanWhiteGainMaterial(uint8_t plies, int16_t threshold, int16_t balance, uint8_t kingLimit) {
    return CaptureGainSearch(*this, plies, threshold, balance, nullptr, true, kingLimit) != 0;
}

bool TChessboard::CanBlackWinPieceWithin(uint8_t square, uint8_t plies) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    // With fewer than two plies left a reply and White's answer would take the
    // plies below zero: the one-ply test answers.
    if (plies <= 1 || m_shPliesLeft < 2) {
        if (KingDistance(BlackKingSquare(), square) == 1 && !IsSquareAttackedByWhite(f, r)) return true;
        uint8_t attacker[2];
        return m_nBlackChecker == kNoSquare && FindUnpinnedBlackAttackerExceptKing(f, r, attacker) != 0;
    }
    TChessMove replies[kMaxMoves];
    const uint8_t n = GenerateBlackReplies(*this, replies);
    for (int i = 0; i < n; ++i) {
        if ((replies[i].m_nTo & 63) != square || replies[i].IsNull()) continue;
        TChessboard& c = NextSlot(*this);
        TChessMove move = replies[i];
        const uint8_t made = c.MakeBlackMove(move, false);
        if (made != 0 && made != 255) return true;
    }
    for (int i = 0; i < n; ++i) {
        TChessboard& c = NextSlot(*this);
        TChessMove move = replies[i];
        const uint8_t made = c.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return true;
        TChessMove answers[kMaxMoves];
        const uint8_t na = GenerateWhiteCandidates(c, answers);
        bool all = true;
        for (int j = 0; j < na && all; ++j) {
            TChessboard& w = NextSlot(c);
            TChessMove answer = answers[j];
            if (!w.MakeWhiteMove(answer)) continue;
            const uint8_t follows = (answer.m_nFrom & 63) == square ? uint8_t(answer.m_nTo & 63) : square;
            all = w.CanBlackWinPieceWithin(follows, uint8_t(plies - 2));
        }
        if (all) return true;
    }
    return false;
}

bool TChessboard::DoesEveryReplyAllowWhiteGain() {
    const TChessboard* node = m_pParent;
    TChessMove replies[kMaxMoves];
    const uint8_t n = GenerateBlackReplies(*this, replies);
    const uint8_t mTo = m_move.m_nTo & 63;
    const uint8_t mFrom = m_move.m_nFrom & 63;
    const bool tookPawn = node && (((node->m_aSquares[mTo] & 0x1F) == PK_PAWN && IsBlackPiece(node->m_aSquares[mTo])) ||
                                   (node->m_aSquares[mFrom] == WP && node->m_aSquares[mTo] == 0 &&
                                    FileOf(mFrom) != FileOf(mTo))); // en passant
    bool any = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& c = NextSlot(*this);
        TChessMove move = replies[i];
        const uint8_t made = c.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return false;
        any = true;
        const uint8_t to = move.m_nTo & 63;
        const uint8_t taken = m_aSquares[to];
        if (IsWhitePiece(taken) && (taken & 0x1F) != PK_PAWN && (taken & 0x1F) != PK_KING && !move.IsNull())
            return false;
        if ((c.m_aSquares[to] > 131 && c.IsLastMovedPieceWinnable()) || c.CanPassedWhitePawnPromoteInTime()) continue;
        // The pawn rule: a white pawn below the reply's square may break through.
        int pawn = -1;
        for (int r = RankOf(to) - 1; r >= 0; --r) {
            const uint8_t q = SquareOf(FileOf(to), r);
            if (c.m_aSquares[q] == 0) continue;
            if (c.m_aSquares[q] == WP) pawn = q;
            break;
        }
        if (c.m_shPliesLeft < 3 || !tookPawn || pawn < 0 || std::abs(FileOf(mTo) - c.m_nBlackKingFile) < 2)
            return false;
        TChessMove breaks[kMaxMoves];
        const uint8_t nb = c.FindPawnBreakthroughMoves(int8_t(FileOf(mTo)), breaks);
        for (uint8_t k = 0; k < nb; ++k) {
            const uint8_t from = breaks[k].m_nFrom & 63, bto = breaks[k].m_nTo & 63;
            // En passant: the in-place move leaves the taken pawn, which is
            // lifted from behind the landing square for the test.
            const bool enPassant = FileOf(from) != FileOf(bto) && c.m_aSquares[bto] == 0 && bto >= 8;
            const TTemporaryMove played(&c, from, bto, breaks[k].PromotionKind());
            std::optional<trial_moves::TLiftedSquare> taken;
            if (enPassant) taken.emplace(c, uint8_t(bto - 8));
            const uint8_t at = from == pawn ? bto : uint8_t(pawn);
            if (c.IsWhitePawnPassedAndFree(int8_t(FileOf(at)), int8_t(RankOf(at)))) return true;
        }
    }
    if (!any) return m_nBlackChecker != kNoSquare;
    return true;
}

bool TChessboard::CanWhiteWinLastBlackOfficer(const TChessMove& move) {
    const uint8_t to = move.m_nTo & 63, from = move.m_nFrom & 63;
    const uint8_t king = BlackKingSquare();
    if (KingDistance(to, king) <= 2 || BlackOfficers(*this) != 1) return false;
    for (int side = -1; side <= 1 && RankOf(to) > 0; side += 2) {
        const int f = FileOf(to) + side;
        if (f < 0 || f > 7) continue;
        const uint8_t s = SquareOf(f, RankOf(to) - 1);
        if (IsWhitePiece(m_aSquares[s]) && s != from) return false;
    }
    uint8_t o = 255;
    for (int s = 0; s < 64 && o == 255; ++s) {
        const uint8_t code = m_aSquares[s];
        // Officers by kind: a black pawn the set-up marked blocked is none.
        if (IsBlackPiece(code) && (code & 0x1F) >= PK_BISHOP) o = uint8_t(s);
    }
    if (o == 255) return false;
    if (RankOf(o) < 6 && m_aPieceCounts[PC_BP] != 0) {
        for (int side = -1; side <= 1; side += 2) {
            const int f = FileOf(o) + side;
            if (f < 0 || f > 7 || RankOf(o) >= 7) continue;
            const uint8_t p = SquareOf(f, RankOf(o) + 1);
            const uint8_t code = m_aSquares[p];
            if (IsBlackPiece(code) && (code & 0x1F) == PK_PAWN && !DoesBlackMoveBreakPin(p, o)) return false;
        }
    }
    uint8_t attackers[64];
    const uint8_t n = ListWhiteAttackersWithXRays(int8_t(FileOf(o)), int8_t(RankOf(o)), attackers);
    const bool nextToKing = KingDistance(o, king) == 1;
    for (int i = 0; i < n; ++i) {
        if (attackers[i] >= 64) continue; // pinned or behind another piece
        const uint8_t a = attackers[i];
        if (nextToKing && ((m_aSquares[a] & 0x1F) == PK_KING || n == 1)) continue;
        TChessboard& c = NextSlot(*this);
        TChessMove capture{a, o, uint8_t(m_aSquares[a] == WP && RankOf(o) == 7 ? PK_QUEEN : 0), 0};
        if (!c.MakeWhiteMove(capture)) continue;
        uint8_t mover[2];
        const bool reaches = KingDistance(to, c.BlackKingSquare()) > 3 ||
                             c.FindLegalWhiteMoverToSquare(int8_t(FileOf(to)), int8_t(RankOf(to)), mover);
        if (reaches && !c.CanBlackSavePieceOnSquare(to)) return true;
    }
    return false;
}

bool TChessboard::CanBlackSavePieceOnSquare(uint8_t square) {
    const int8_t sf = int8_t(FileOf(square)), sr = int8_t(RankOf(square));
    TChessMove replies[kMaxMoves];
    const uint8_t n = GenerateBlackReplies(*this, replies);
    for (int i = 0; i < n; ++i) {
        TChessboard& c = NextSlot(*this);
        TChessMove move = replies[i];
        const uint8_t made = c.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return true;
        uint8_t list[64];
        if ((move.m_nFrom & 63) != square || move.IsNull()) {
            if (c.FindUnpinnedBlackAttacker(sf, sr, list)) return true;
            continue;
        }
        const uint8_t t = move.m_nTo & 63;
        const int8_t tf = int8_t(FileOf(t)), tr = int8_t(RankOf(t));
        const uint8_t wk = c.WhiteKingSquare();
        const bool kingNext = KingDistance(wk, t) == 1;
        if (c.m_nWhiteChecker != kNoSquare && c.m_nWhiteChecker != t) {
            if (kingNext && !c.IsSquareAttackedByBlackWithSquareEmptied(tf, tr, wk)) return true;
            continue;
        }
        uint8_t attackers = 0;
        const uint8_t listed = c.ListUnpinnedWhiteAttackersExceptKing(tf, tr, list);
        for (uint8_t k = 0; k < listed; ++k)
            if (list[k] < 64) ++attackers;
        if (kingNext) ++attackers;
        if (attackers == 0) continue; // not attacked: no answer
        uint8_t defenders[64];
        if (c.ListUnpinnedBlackAttackersExceptKing(tf, tr, defenders) != 0) return true;
        if (KingDistance(c.BlackKingSquare(), t) == 1 && attackers < 2) return true;
    }
    return false;
}

namespace main_loop {

namespace {

// White wins the black piece on `x` with its cheapest direct attacker
// (rooks only under the sweeping rook) and keeps the capturer.
bool CanWhiteWinPieceOn(TChessboard& b, uint8_t x) {
    const int8_t f = int8_t(FileOf(x)), r = int8_t(RankOf(x));
    uint8_t list[64];
    uint8_t n = b.ListWhiteAttackersWithXRays(f, r, list);
    if (b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) TChessboard::KeepWhiteRookEntries(b.m_aSquares, list, n);
    const uint8_t a = b.FindCheapestListedPiece(n, list);
    if (a == 255) return false;
    if (PieceValue(b.m_aSquares[a]) >= PieceValue(b.m_aSquares[x])) {
        uint8_t defender[2];
        const bool defended = n == 1 ? b.FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(f, r, defender, a) != 0
                                     : b.FindUnpinnedBlackAttackerExceptKing(f, r, defender) != 0;
        if (defended) return false;
        if (n == 1 && KingDistance(b.BlackKingSquare(), x) == 1) return false;
    }
    return b.IsCaptureSafe(a, x) == 0;
}

} // namespace

bool CanWhiteTakeBlackOfficerSafely(TChessboard& b) {
    if (b.m_nWhiteChecker != kNoSquare) {
        const uint8_t wk = b.WhiteKingSquare();
        for (int s = 0; s < 64; ++s) {
            if (b.m_aSquares[s] <= 131 || !IsBlackPiece(b.m_aSquares[s]) || KingDistance(uint8_t(s), wk) != 1)
                continue;
            const uint8_t king = b.m_aSquares[wk];
            b.m_aSquares[wk] = 0;
            const bool attacked = b.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
            b.m_aSquares[wk] = king;
            if (!attacked && b.IsCaptureSafe(wk, uint8_t(s)) == 0) return true;
        }
        if (b.m_nWhiteChecker >= 64) return false;
        if (CanWhiteWinPieceOn(b, b.m_nWhiteChecker)) return true;
    }
    for (int s = 0; s < 64; ++s)
        if (IsBlackPiece(b.m_aSquares[s]) && b.m_aSquares[s] > 131 && CanWhiteWinPieceOn(b, uint8_t(s))) return true;
    return false;
}

} // namespace main_loop

namespace {

// White to move: a 6th-rank pawn that promotes by force next to a black king
// on the 8th rank, or steps to the 7th rank where Black can stop it no more.
bool HasSixthRankPromotionPattern(TChessboard& b) {
    if (b.m_shPliesLeft == 1) return false;
    const uint8_t king = b.BlackKingSquare();
    for (uint8_t p = 40; p < 48; ++p) {
        if (b.m_aSquares[p] != WP) continue;
        const int pf = FileOf(p);
        const uint8_t front = uint8_t(p + 8);
        if (RankOf(king) == 7 && std::abs(FileOf(king) - pf) == 1 && !b.DoesWhiteMoveBreakPin(p, front)) {
            b.m_aSquares[p] = 0;
            const bool held = b.IsSquareAttackedByWhite(int8_t(pf), 6) && b.IsSquareAttackedByWhite(int8_t(pf), 7);
            b.m_aSquares[p] = WP;
            uint8_t attacker[2];
            if (held && !b.FindBlackAttackerExceptKing(int8_t(pf), 6, attacker) &&
                !b.FindBlackAttackerExceptKing(int8_t(pf), 7, attacker))
                return true;
        }
        const int arrivals[3] = {p + 8, pf > 0 ? p + 7 : -1, pf < 7 ? p + 9 : -1};
        for (int i = 0; i < 3; ++i) {
            const int a = arrivals[i];
            if (a < 0) continue;
            const uint8_t there = b.m_aSquares[a];
            if (i == 0 ? there != 0 : !IsBlackPiece(there) || (there & 0x1F) == PK_KING) continue;
            if (b.m_aSquares[a + 8] != 0) continue;
            if (b.IsSquareAttackedByBlack(int8_t(FileOf(a)), int8_t(RankOf(a)))) continue;
            TChessboard& c = NextSlot(b);
            TChessMove step{p, uint8_t(a), 0, 0};
            if (!c.MakeWhiteMove(step)) continue;
            const int8_t qf = int8_t(FileOf(a)), qr = 7;
            if (!c.IsSquareAttackedByBlack(qf, qr) && !c.CanBlackReachSquareLegally(qf, qr) && !c.CanBlackMove())
                return true;
        }
    }
    return false;
}

} // namespace

bool TChessboard::HasWhitePromotionThreat() {
    if ((m_shPliesLeft & 1) == 0) {
        if (m_aPieceCounts[PC_WP] == 0) return false;
        TChessMove replies[kMaxMoves];
        const uint8_t n = GenerateBlackReplies(*this, replies);
        bool any = false;
        for (int i = 0; i < n; ++i) {
            TChessboard& c = NextSlot(*this);
            TChessMove move = replies[i];
            const uint8_t made = c.MakeBlackMove(move, false);
            if (made == 0) continue;
            if (made == 255) return false;
            any = true;
            if (!c.CanWhiteForcePromotion()) return false;
        }
        return any;
    }
    if (light_promotion::FindSafeWhitePromotion(*this) != 0) return true;
    if (m_nWhiteChecker != kNoSquare) return HasUnstoppableWhitePawn();
    return HasSixthRankPromotionPattern(*this);
}

namespace {

// White's moves from the listed squares onto `target`; a pawn reaching the
// 8th rank is listed with each promotion.
int AppendMovesOnto(const TChessboard& b, uint8_t target, const uint8_t* from, int n, TChessMove* out, int count) {
    static constexpr uint8_t kPromotions[4] = {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT};
    for (int i = 0; i < n && count < kMaxMoves - 4; ++i) {
        const uint8_t s = from[i] & 63;
        if (b.m_aSquares[s] == WP && RankOf(target) == 7) {
            for (uint8_t kind : kPromotions) out[count++] = TChessMove{s, target, kind, 0};
        } else if (b.m_aSquares[s] == WP && RankOf(s) == RankOf(target)) {
            out[count++] = TChessMove{s, uint8_t(target + 8), 0, 0}; // en passant
        } else {
            out[count++] = TChessMove{s, target, 0, 0};
        }
    }
    return count;
}

// Moves a generator lists, appended as far as the room left in the list of
// `kMaxMoves` allows: each 7th-rank pawn may add every other white move twice,
// so generators writing straight into the list ran past its end (a stack
// overwrite). Moves left out only lose wins.
struct TCandidateList {
    TChessMove* out;
    int count = 0;
    int Append(const TChessMove* listed, int n) {
        const int take = std::min(n, kMaxMoves - count);
        std::copy(listed, listed + take, out + count);
        count += take;
        return n;
    }
};

// White's candidates of the forced material search: moves that help a 7th-rank
// pawn through, then captures of Black's officers.
int MaterialWinCandidates(TChessboard& b, TChessMove* out) {
    TCandidateList list{out};
    TChessMove listed[kMaxMoves];
    uint8_t from[64];
    // White's moves onto the square, or when there are none the moves of the
    // pieces other than the pawn.
    auto ontoOrOthers = [&](uint8_t square, uint8_t pawn) {
        if (list.Append(listed, b.ListLegalWhiteMovesOntoSquare(square, listed)) == 0)
            list.Append(listed, b.GenerateWhiteMovesExceptPiece(int8_t(FileOf(pawn)), int8_t(RankOf(pawn)), listed));
    };
    for (uint8_t p = 48; p < 56; ++p) {
        if (b.m_aSquares[p] != WP) continue;
        const uint8_t promotion = uint8_t(p + 8);
        uint8_t defenders[64];
        const uint8_t nd = b.ListUnpinnedBlackAttackersWithXRaysExceptKing(int8_t(FileOf(promotion)), 7, defenders);
        if (nd > 1) continue;
        if (nd == 1) ontoOrOthers(defenders[0] & 63, p);
        const uint8_t front = b.m_aSquares[promotion];
        if (IsWhitePiece(front)) list.Append(listed, b.GenerateWhitePieceMoves(promotion, listed));
        else if (IsBlackPiece(front)) ontoOrOthers(promotion, p);
    }
    // The capture lists keep four entries of room for a pawn's promotions.
    for (int s = 0; s < 64 && list.count < kMaxMoves - 4; ++s) {
        const uint8_t code = b.m_aSquares[s];
        if (!IsBlackPiece(code) || (code & 0x1F) <= PK_PAWN) continue; // officers only
        const uint8_t n = b.ListLegalWhiteCapturers<2>(int8_t(FileOf(s)), int8_t(RankOf(s)), from);
        list.count = AppendMovesOnto(b, uint8_t(s), from, n, out, list.count);
    }
    return list.count;
}

bool HasWhitePawnOnSeventh(const TChessboard& b) {
    for (int p = 48; p < 56; ++p)
        if (b.m_aSquares[p] == WP) return true;
    return false;
}

// At an inner White node: the balance wins outright, or Black's officers are
// few and light enough that a short capture search making up the deficit
// settles it.
bool WinsAtInnerNode(TChessboard& b, int balance) {
    const int officers = BlackOfficers(b);
    if (balance > 3 && officers == 0) return true;
    const int d = 4 - balance;
    if (d >= 10) return false;
    bool tried = d < 1;
    if (d == 1) tried = officers == 1 || (officers == 0 && b.m_aPieceCounts[PC_BP] != 0);
    else if (d == 2 || d == 3) tried = officers == 1;
    else if (d == 4 || d == 5) tried = officers == 1 && (b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR]) == 1;
    else if (d >= 6) tried = officers == 1 && b.m_aPieceCounts[PC_BQ] == 1;
    return tried && b.IsWinWithMaterialDeficit(3, int16_t(d), 0);
}

int MaterialWinSearch(TChessboard& b, int plies, TChessMove* out, int balance) {
    // With no ply left a move made here would take the plies below zero.
    if (plies <= 0 || b.m_shPliesLeft == 0) return 0;
    const bool inner = plies > 1 && !out;
    TChessMove moves[kMaxMoves];
    if (plies & 1) {
        if (inner && WinsAtInnerNode(b, balance)) return 1;
        int n;
        if (b.m_nWhiteChecker == kNoSquare) {
            if (b.HasPromotingWhitePawnMove()) return inner ? 1 : 0;
            if (plies == 1) return 0;
            n = MaterialWinCandidates(b, moves);
        } else {
            if (plies == 1 || !HasWhitePawnOnSeventh(b)) return 0;
            n = b.GenerateWhiteCheckEvasions(moves);
        }
        int winners = 0;
        for (int i = 0; i < n; ++i) {
            TChessboard& c = NextSlot(b);
            TChessMove move = moves[i];
            if (!c.MakeWhiteMove(move)) continue;
            const int gained = balance + TakenValue(c) + PromotionValue(move, 1);
            if (!MaterialWinSearch(c, plies - 1, nullptr, gained)) continue;
            if (!out) return 1;
            // Every winning candidate is listed as its source gave it, a move
            // that two sources give twice.
            moves[i].m_nScore = 0;
            out[winners++] = moves[i];
        }
        return winners;
    }
    const int n = black_node::GenerateAllBlackReplies(b, moves);
    // Replies that do not fit the list cannot all be shown to lose.
    if (n < 0) return 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& c = NextSlot(b);
        TChessMove move = moves[i];
        const uint8_t made = c.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return 0;
        const uint8_t taken = move.IsNull() ? 0 : b.m_aSquares[move.m_nTo & 63];
        const int left = balance - TakenValue(c) - PromotionValue(move, 1);
        const uint8_t kind = taken & 0x1F;
        if (IsWhitePiece(taken) && kind != PK_PAWN && kind != PK_KING && (left < 4 || BlackOfficers(c) != 0)) {
            if (plies > 2 && WinsAtInnerNode(c, left)) continue;
            // With the reply on the last ply White's mate would lie past the
            // plies searched: it proves no win.
            if (c.m_shPliesLeft == 0 || !c.HasMateInOne()) return 0;
            continue;
        }
        const uint8_t to = move.m_nTo & 63;
        const bool settled = c.m_nWhiteChecker != kNoSquare && TakenValue(c) == 0 &&
                             c.m_aPieceCounts[PC_BQ] + c.m_aPieceCounts[PC_BR] == 0 &&
                             c.CountWhiteKingFlightSquaresKingLifted() >= 4 &&
                             !c.DoesBlackPieceStopWhitePromotion(to) &&
                             !c.DoesBlackPieceGuardPromotionSquares(to);
        if (settled) continue;
        if (!MaterialWinSearch(c, plies - 1, nullptr, left)) return 0;
    }
    return 1; // also when Black has no legal reply
}

} // namespace

uint8_t TChessboard::FindWhiteMaterialWins(uint8_t plies, TChessMove* out, int16_t balance) {
    return uint8_t(MaterialWinSearch(*this, plies, out, balance));
}
