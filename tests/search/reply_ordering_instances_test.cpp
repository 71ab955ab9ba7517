// Instances of the full reply ordering that follow their own rules: each row
// scores one reply with the plain mode-0 instance and with the log-on and the
// reduced instances, and a twin row where the rule's condition fails shows
// the instances agreeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/brute_force_solver.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::ScoreOf;
using reply_fixture::TOrdered;

namespace {

// `leftOut` ("b3c2"): a reply the caller does not hand to the ordering.
template <int Mode, int FullCutOff, int LogMoves>
TOrdered OrderWithout(TestPosition& pos, const char* leftOut) {
    TOrdered o;
    int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
    if (leftOut) {
        const TChessMove gone = Mv(leftOut);
        count = int(std::remove_if(o.moves, o.moves + count,
                                   [&](const TChessMove& m) {
                                       return m.m_nFrom == gone.m_nFrom && m.m_nTo == gone.m_nTo;
                                   }) -
                    o.moves);
    }
    o.result = SortBlackReplies<Mode, FullCutOff, LogMoves>(&*pos, uint8_t(count), o.moves);
    return o;
}

template <int Mode, int FullCutOff, int LogMoves>
TOrdered OrderWith(TestPosition& pos) {
    return OrderWithout<Mode, FullCutOff, LogMoves>(pos, nullptr);
}

struct TInstanceCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    const char* from;
    const char* to;
    uint8_t promotion;
    int share; // score of the plain instance minus the score of the others
    uint32_t heuristics = 0;
    bool safeMode = false;
    bool trialSearch = false;
    uint8_t rootKind = 0;
    const char* leftOut = nullptr;
};

void PrintTo(const TInstanceCase& c, std::ostream* os) { *os << c.name; }

const TInstanceCase kInstanceCases[] = {
    // Black takes a white rook. The plain instance asks whether White has one
    // heavy piece left (the queen: S -= 2, and P -= 11 without pawns); the
    // others whether the rook was White's only one (no: Black's rook costs
    // S -= 2 alone).
    {"rook taken beside the queen", "1r5k/8/8/8/1R6/8/8/3Q2K1", 14, "b8", "b4", 0, -44},
    {"rook taken beside the queen, a white pawn", "1r5k/8/8/8/1R6/8/7P/3Q2K1", 14, "b8", "b4", 0, 0},
    // A bishop takes White's only rook: the others charge S -= 2 for it, the
    // plain instance only when Black has a rook or queen (the twin's h8),
    // and then P -= 2 as Black stays ahead after White's best promotion.
    {"White's only rook taken", "7k/8/3b4/8/1R6/8/7P/6K1", 14, "d6", "b4", 0, 2},
    {"White's only rook taken, a black rook", "7r/k7/3b4/8/1R6/8/7P/6K1", 14, "d6", "b4", 0, -8},
    // A queen promotion onto b1, which the rook on a1 attacks and Black does
    // not cover: the others weigh only that (S -= 2, given back, S -= 1); the
    // plain instance also charges the queen (P -= 6 with one white officer).
    {"promotion square won", "7k/8/8/8/8/7K/1p6/4R3", 14, "b2", "b1", PK_QUEEN, -24},
    {"promotion square won, rook", "7k/8/8/8/8/7K/1p6/4R3", 14, "b2", "b1", PK_ROOK, -12},
    // The black king on c2 covers b1: every instance charges the queen.
    {"promotion square covered", "8/8/8/8/8/7K/1pk5/4R3", 14, "b2", "b1", PK_QUEEN, 0},
    // Below 14 plies the guard of the square is not asked.
    // Deep nodes: the rook leaves a4 to guard the bishop the white knight
    // hits (threat value -2) and opens the a-file onto the knight on a7
    // (class 2). The plain instance puts the line in the threat's place
    // (P += 2 - -2), the others add it (P += 2). In the twin the black king
    // covers a7 and the line weighs nothing.
    {"opened line beside a guarded threat", "7k/n7/5N2/3b4/r7/8/6P1/R6K", 36, "a4", "d4", 0, 8},
    {"opened line onto a covered square", "1k6/n7/5N2/3b4/r7/8/6P1/R6K", 36, "a4", "d4", 0, 0},
    // Under the forced-mate heuristic, without a safe promotion for White:
    // the queen taken costs the others P -= 11 at once, the plain instance
    // P -= 7 while White keeps a pawn (11 without one, the twin).
    {"queen taken, forced mate", "1r5k/8/8/8/1Q6/8/7P/R5K1", 14, "b8", "b4", 0, 16, SH_FINDFORCEDMATE},
    {"queen taken, forced mate, no white pawn", "1r5k/8/8/8/1Q6/8/8/R5K1", 14, "b8", "b4", 0, 0, SH_FINDFORCEDMATE},
    // White's last rook taken: the others P -= 7 (White keeps a pawn), the
    // plain instance S -= 2 for Black's rook and P -= 2 as Black stays ahead.
    {"last rook taken, forced mate", "1r5k/8/8/8/1R6/8/7P/6K1", 14, "b8", "b4", 0, 18, SH_FINDFORCEDMATE},
    // White's lone knight in the corner, its squares b3 and c2 held by the
    // bishops: Ra2 and Rh1 are among Black's moves that win it. The others
    // charge every such move P -= 5, the plain instance only the first one
    // found (an earlier move here). Below 14 plies no gain is looked for.
    {"second gain move a2", "4k3/8/6K1/3b4/6P1/3b4/7r/N7", 14, "h2", "a2", 0, 20},
    {"second gain move h1", "4k3/8/6K1/3b4/6P1/3b4/7r/N7", 14, "h2", "h1", 0, 20},
    {"gain move h1, shallow", "4k3/8/6K1/3b4/6P1/3b4/7r/N7", 12, "h2", "h1", 0, 0},
    // Rxa4+ takes a knight and skewers the king on d4 against the queen on
    // h4; nobody can take the rook. The others count White's officers after
    // the capture (two: P -= 2), the plain instance before it (three: P -= 1).
    // The twin's knight on b1 keeps three after it.
    {"skewer taking an officer", "r5k1/8/8/8/N2K3Q/8/8/7B", 14, "a8", "a4", 0, 4},
    {"skewer taking an officer, three left", "r5k1/8/8/8/N2K3Q/8/8/1N5B", 14, "a8", "a4", 0, 0},
    // A black pawn's step to the 6th rank: with 12 plies left the others
    // count the 11 after the reply, too few for its way (no S -= 1).
    {"pawn step, plies after the reply", "4k3/4p3/8/8/8/8/8/R6K", 12, "e7", "e6", 0, -1},
    {"pawn step, plies enough", "4k3/4p3/8/8/8/8/8/R6K", 14, "e7", "e6", 0, 0},
    // The white king on e1 stops the pawn's way: every instance looks down
    // the whole file (S += 4 with few officers), not only at e5.
    {"pawn step, stop further down", "4k3/4p3/8/8/8/8/8/R3K3", 14, "e7", "e6", 0, 0},
    // Rxd5 takes a pawn beside the black king, the a8 bishop White's cheapest
    // attacker and the king the one defender. The others bring it forward
    // (S -= 1); the plain instance not while the d6 pawn of set one stands
    // right above. The twin has no pawn on d6.
    {"rook capture beside the king below a set-one pawn", "B7/8/3p4/2PP4/4k3/8/8/K2r4", 16, "d1", "d5", 0, 1},
    {"rook capture beside the king, no pawn above", "B7/8/8/2PP4/4k3/8/8/K2r4", 16, "d1", "d5", 0, 0},
    // The double-step bonus without pawn play, S += 2: the others give it
    // only in quick mode, the plain instance only outside the set-up's
    // trial searches.
    {"double step, safe mode", "7k/1p6/8/8/8/8/8/R1B3NK", 12, "b7", "b5", 0, 2, 0, true},
    {"double step, trial search", "7k/1p6/8/8/8/8/8/R1B3NK", 12, "b7", "b5", 0, -2, 0, false, true},
    {"double step, quick mode", "7k/1p6/8/8/8/8/8/R1B3NK", 12, "b7", "b5", 0, 0},
    {"promotion square not asked", "7k/8/8/8/8/7K/1p6/4R3", 13, "b2", "b1", PK_QUEEN, 0},
    // Rc8+ lets b7 take the checker and promote (P += 2, no white queen).
    // The plain instance adds P += 1 for a checker White can win; the others
    // ask that only when the promotion fails. Below 14 plies neither asks.
    {"winnable checker, promotion taking it", "3r4/1P6/8/7k/8/8/8/2K5", 14, "d8", "c8", 0, 4},
    {"winnable checker, promotion taking it, shallow", "3r4/1P6/8/7k/8/8/8/2K5", 12, "d8", "c8", 0, 0},
    // Re1+ frees b8. White, in check, cannot promote, but the knight wins
    // the rook: the others look past the check (P += 1). The twin's knight
    // on h3 does not reach e1.
    {"winnable checker frees the promotion", "4r3/1P6/8/7k/8/3N4/8/6K1", 14, "e8", "e1", 0, -4},
    {"checker out of reach frees the promotion", "4r3/1P6/8/7k/8/7N/8/6K1", 14, "e8", "e1", 0, 0},
    // Nc8+ checks; the h8 rook guards c8. The plain instance lets d7 back
    // b7's capture of the checker (a safe promotion, P += 2 without a queen);
    // the others do not. The twin has no backing pawn. (The knight on h1
    // keeps the leading-pawn rule of officerless White out of the rows.)
    {"checker taken by a backed pawn", "7r/nP1P4/3K4/8/7k/8/8/7N", 10, "a7", "c8", 0, 8},
    {"checker taken by an unbacked pawn", "7r/nP6/3K4/8/7k/8/8/7N", 10, "a7", "c8", 0, 0},
    // Rxh1 takes White's queen and leaves b8 free: a safe promotion. The
    // plain instance counts the node's queen (P += 1), the others the reply
    // position's (none: P += 2). The twin keeps a second queen.
    {"queen taken, promotion freed", "7r/1P6/8/4k3/8/K7/8/7Q", 14, "h8", "h1", 0, -4},
    {"one of two queens taken, promotion freed", "7r/1P6/8/4k3/8/K7/Q7/7Q", 14, "h8", "h1", 0, 0},
    // Under the queen-saving heuristic c2 stands safe (the king covers it)
    // while the h1 rook, covered by the f3 bishop, guards c1: the others
    // charge P -= 7; the plain instance asks only about a pawn left en prise.
    // The twin's rook is not covered.
    {"safe pawn before a covered guard", "6QK/8/8/8/8/2pk1b2/8/7r", 14, "c3", "c2", 0, 28, SH_SAVEQUEEN_ROOK},
    {"safe pawn before an uncovered guard", "6QK/8/8/8/8/2pk4/8/7r", 14, "c3", "c2", 0, 0, SH_SAVEQUEEN_ROOK},
    // Bxb4+ opens a new attack on the queen, which the e8 rook pins: she
    // cannot take the checker. The plain instance does not ask about the pin
    // (no charge); the others find her without a move (P -= 2, and 1 more
    // with one officer). The twin's queen is free and takes the bishop.
    {"checker hits the pinned queen", "4r2k/4Q3/8/8/1P6/b7/6PP/4K3", 14, "a3", "b4", 0, 12},
    {"checker hits the free queen", "3r3k/4Q3/8/8/1P6/b7/6PP/4K3", 14, "a3", "b4", 0, 0},
    // Nc6 hits the queen and uncovers the rook's check. The plain instance
    // lets the a4 bishop take the knight (no charge); the others let only
    // the king take it: the attack costs S -= 2 and the check, which leaves
    // her no safe move, P -= 3 and 1 more with two officers; the knight
    // hitting her with the check costs P -= 4 more (she does not hit it, which
    // the plain instance asks). The twin's rook on f8 gives no check.
    {"knight hits the queen with a discovered check", "k3r3/8/8/4n3/B2Q4/8/6PP/4K3", 14, "e5", "c6", 0, 34},
    {"knight hits the queen, no check", "k4r2/8/8/4n3/B2Q4/8/6PP/4K3", 14, "e5", "c6", 0, 0},
    // Nc4 uncovers the rook's check on a square the queen bears on (b3-c4)
    // while the knight does not hit her: the plain instance charges P -= 4.
    // With a third white officer (the twin's knights) neither does.
    {"queen bears on the discovering knight", "k3r3/8/8/4n3/8/1Q6/6PP/4K3", 14, "e5", "c4", 0, -16},
    {"queen bears on the discovering knight, three officers", "k3r3/8/8/4n3/8/1Q6/6PP/1NN1K3", 14, "e5", "c4", 0, 0},
    // Qd4+ by the strong side hits the bishop on b4 from a square White
    // does not attack (P -= 5): in a shallow node only the plain instance
    // asks; deeper every instance does. The queen's escape from the bishop
    // (S -= 4) the others leave to deeper nodes too.
    {"strong check hitting an officer, shallow", "r5k1/5ppp/3q4/8/1B6/8/6PP/6KN", 6, "d6", "d4", 0, -24},
    {"strong check hitting an officer", "r5k1/5ppp/3q4/8/1B6/8/6PP/6KN", 14, "d6", "d4", 0, 0},
    // Rxa4 takes one of two queens; the b5 pawn covers a4 and the rook now
    // bears on the other queen down the a-file. The others see a lone queen
    // attacked (S -= 2); the plain instance skips the queen rules after a
    // queen capture. The twin's second queen on h2 is not attacked.
    {"one of two queens taken, the other attacked", "r5k1/5ppp/8/1p6/Q7/8/8/Q6K", 14, "a8", "a4", 0, -42},
    {"one of two queens taken, the other free", "r5k1/5ppp/8/1p6/Q7/8/7Q/7K", 14, "a8", "a4", 0, -44},
    // Kh7 guards Black's lone rook, which the d4 bishop attacks: the charge
    // P -= 2 for the officer; below 14 plies the others leave it out.
    {"lone officer guarded, shallow", "7r/8/6k1/8/3B4/8/P7/K7", 12, "g6", "h7", 0, -8},
    {"lone officer guarded", "7r/8/6k1/8/3B4/8/P7/K7", 14, "g6", "h7", 0, 0},
    // Qf7 stands beside the black king, hit by both white queens: the king
    // is its one defender and cannot take back. The others charge the queen
    // (P += 5, no mobility score); the plain instance also asks for the
    // white king beside f7, as in the twin, where both charge. Both
    // positions share one more point of the others' own rules for the
    // moved queen.
    {"queen beside the king hit twice", "2rr2k1/1q4pp/8/7Q/8/8/8/K4Q2", 14, "b7", "f7", 0, -20},
    {"queen beside the king hit twice, white king near", "2rr2k1/1q4pp/4K3/7Q/8/8/8/5Q2", 14, "b7", "f7", 0, -1},
    // b1=Q pins the e1 knight to the king: the others take the promoted
    // piece for the pin rule (S -= 1); a knight promotion pins nothing.
    {"promoted queen pins", "7k/8/R7/8/8/8/1p3PPP/4N2K", 14, "b2", "b1", PK_QUEEN, 1},
    {"promoted knight pins nothing", "7k/8/R7/8/8/8/1p3PPP/4N2K", 14, "b2", "b1", PK_KNIGHT, 0},
    // Nd3+ can be won: with no queen or rook on the board the others raise
    // the knight's class (S += 3 - 5 instead of 2 - 5). The twin's rook
    // keeps the plain class.
    {"winnable checking knight, no heavy pieces", "7k/8/8/8/5n2/8/2P5/1B2K3", 20, "f4", "d3", 0, -1},
    {"winnable checking knight beside a rook", "7k/8/8/8/5n2/8/2P5/R3K3", 20, "f4", "d3", 0, 0},
    // The defence root's kind: Nxd3+ cannot be answered by a capture. The
    // others count the eight men before the capture (S -= 6); the plain
    // instance the seven after it. The twin has nine men.
    {"unanswered capturing check, eight men", "7k/p7/8/8/5n2/3P4/P6P/R3K3", 14, "f4", "d3", 0, 6, 0, false, false, 2},
    {"unanswered capturing check, nine men", "7k/pp6/8/8/5n2/3P4/P6P/R3K3", 14, "f4", "d3", 0, 0, 0, false, false, 2},
    // Qxd4 takes a bishop far ahead in material; the e5 pawn can take back
    // and the c2 knight is White's one taker. The others go straight to the
    // balance of officers, which fails with two black officers, and charge
    // the queen (P += 5); the plain instance lets the covered lone taker
    // decide. The twin has no pawn: the d8 queen covers d4 and every
    // instance lets the lone taker decide.
    {"queen takes beside a retaking pawn", "1q4k1/q4ppp/8/4p3/3B4/8/2N2PPP/6K1", 14, "a7", "d4", 0, -20},
    {"queen takes, covered by the other queen", "3q2k1/q4ppp/8/8/3B4/8/2N2PPP/6K1", 14, "a7", "d4", 0, 0},
    // Re4 pins the e3 knight and uncovers the a5 bishop's check. The h7
    // bishop hits e4, but in check from a5 only the king could take there:
    // the others charge the pin (S -= 1). The twin's knight on f3 is not
    // pinned.
    {"pin with a discovered check", "k7/p6B/8/b7/1r6/4N3/6PP/4K3", 14, "b4", "e4", 0, 1},
    {"discovered check, nothing pinned", "k7/p6B/8/b7/1r6/5N2/6PP/4K3", 14, "b4", "e4", 0, 0},
    // Deep nodes: Nxd1 takes White's last rook and opens the a1 bishop's
    // diagonal onto the e5 knight. The others raise the knight's class by the
    // node's pieces (the rook stood: class 2), the plain instance by those
    // after the capture (class 3): the line weighs one less (P). The twin
    // keeps a second rook, so nobody raises; the capture's own rules make
    // the rest of both shares.
    {"opened line after White's last rook is taken", "k7/8/8/4n3/8/2n5/6PK/B2R4", 36, "c3", "d1", 0, 6},
    {"opened line, a white rook left", "k7/8/8/4n3/8/2n5/6PK/B2R3R", 36, "c3", "d1", 0, -2},
    // Bd7 steps next to the black king. The others reward it (S += 1) when
    // White keeps a safe check (Rh8+), the plain instance when White has
    // none (the twin's h7 pawn blocks the file).
    {"approach, White keeps a safe check", "4k3/8/8/8/b7/8/r7/6KR", 14, "a4", "d7", 0, -1},
    {"approach, White has no check", "4k3/7p/8/8/b7/8/r7/6KR", 14, "a4", "d7", 0, 1},
    // The knight escapes the pawn's attack to e6: in a shallow node only the
    // plain instance counts it (S -= 2, its class), and the charge for
    // Black's lone officer, which the others leave out below 14 plies (-8).
    // The others also give the centre term (S += 1), see below.
    {"officer escapes, shallow", "7k/8/8/8/3n4/4P3/8/KQR5", 6, "d4", "e6", 0, -11},
    // In a shallow node nobody asks whether the knight stood en prise for
    // the others, so its centre term counts (Nb5: S += 2); the plain
    // instance asks and leaves it out. Not en prise (the twin), both count.
    {"knight en prise to the rim, shallow", "7k/8/8/8/3n4/4P3/8/KQR5", 6, "d4", "b5", 0, -2},
    {"knight to the rim, shallow", "7k/8/8/8/3n4/8/8/KQR5", 6, "d4", "b5", 0, 0},
    {"officer escapes", "7k/8/8/8/3n4/4P3/8/KQR5", 14, "d4", "e6", 0, 0},
    // Nxc4 uncovers the rook's check: the b3 pawn cannot take back, so the
    // others charge the pawn capture of officerless White; the plain
    // instance lets the pawn take. The twin's knight gives no check.
    {"pawn taken with a discovered check", "4r2k/8/8/4n3/2P5/1P6/7P/4K3", 14, "e5", "c4", 0, 4},
    {"pawn taken without check", "5r1k/8/8/4n3/2P5/1P6/7P/4K3", 14, "e5", "c4", 0, 0},
    // Kg8, the king boxed in (one flight) against White's queen: the others
    // leave the pawn race of a3 and b3 out with the neighbourhood (the plain
    // instance S -= 1 for coming nearer). A lone rook does not box it in.
    {"king nearer the pawns, boxed in by a queen", "7k/6pp/8/8/8/pp6/8/K3Q3", 14, "h8", "g8", 0, -1},
    {"king nearer the pawns, a lone rook", "7k/6pp/8/8/8/pp6/8/K3R3", 14, "h8", "g8", 0, 0},
    // Seven pawns on the 2nd rank: the distance sum from h8 (288) passes a
    // byte, the one from h7 (248) does not. The others take the difference
    // of the wrapped sums (S += 27), the plain instance of the whole ones
    // (S -= 5). From g8 both sums pass a byte and the instances agree.
    {"king nearer seven pawns, one sum wraps", "7k/8/1Q6/8/4K3/8/ppppppp1/8", 14, "h8", "h7", 0, -32},
    {"king nearer seven pawns, both sums wrap", "7k/8/1Q6/8/4K3/8/ppppppp1/8", 14, "h8", "g8", 0, 0},
    // Qd5 stands where Bxd5+ wins her. Under the sweeping-rook heuristic
    // the others count only White's rooks as her attackers, find her safe
    // and charge the invitation (S += 1); the plain instance sees the
    // bishop. Without the heuristic every instance sees it.
    {"queen a check wins, sweeping rook", "3q2k1/8/8/8/8/1B6/7R/K7", 14, "d8", "d5", 0, -1, SH_SWEEPINGWHITEROOK},
    {"queen a check wins", "3q2k1/8/8/8/8/1B6/7R/K7", 14, "d8", "d5", 0, 0},
    // Re8+ stops d7, which could promote in the node. White, in check, can
    // only take the checker, which the g7 knight guards: the plain instance
    // lets f7 back the capture and keeps the promotion; the others do not
    // and charge the stop, as d8 has two guards (the rook and, through e7,
    // the f6 bishop): P -= 8. The twin's rook guards d8 alone, and White can
    // take it.
    {"checker taken only with a backing pawn", "K7/3PrPn1/4kb2/8/8/8/8/8", 14, "e7", "e8", 0, 32},
    {"checker taken only with a backing pawn, lone guard", "K7/3PrPn1/4k3/8/8/8/8/8", 14, "e7", "e8", 0, 0},
    // Bxe4 takes White's only rook, which was winning the e7 knight. The
    // knight's relief costs its class: the others raise it by the node's
    // material (a rook on the board: 2), the plain instance by the reply
    // position's (no heavy piece left: 3), besides the rook rows' share.
    // The twin's knight on d7 was never hit.
    {"only rook taken, its threat relieved", "6k1/1b2n3/8/8/4R3/8/7P/6K1", 14, "b7", "e4", 0, -3},
    {"only rook taken, nothing threatened", "6k1/1b1n4/8/8/4R3/8/7P/6K1", 14, "b7", "e4", 0, 2},
    // bxa1=N takes White's only rook in a shallow node (no promoting pawn
    // looked for). The others raise the knight's class by the node's
    // material (2), the plain instance by the reply position's (3), besides
    // the rook rows' share.
    {"knight promotion taking the only rook", "7k/8/8/8/8/4BN2/1p5P/R5K1", 6, "b2", "a1", PK_KNIGHT, -2},
    // Every reply is the b1 bishop's, each uncovering the rook's check, so
    // the replies are scored again in a repeated pass, which skips the
    // discovered-check rule: the others then see no discovered check and
    // charge Bc2, which the knight hits and nobody covers (P += 2). The
    // plain instance still sees the check. The twin has no knight.
    {"repeated pass, discovering bishop hit", "7k/7P/5PP1/8/1N6/8/p7/rb5K", 14, "b1", "c2", 0, -8},
    {"repeated pass, discovering bishop free", "7k/7P/5PP1/8/8/8/p7/rb5K", 14, "b1", "c2", 0, 0},
    // bxa2 would leave White's king stalemated beside a pinned bishop, and
    // White without mating material: a decisive reply, which the caller
    // does not hand over. The plain instance still takes b3 for the pawn
    // that promotes (P -= 1 for Be5-c7, White having no safe check); the
    // others count only a step that is played on, and b3-b2 is not safe.
    {"third-rank step that ends the node", "8/4k3/8/4b3/8/1p2n3/R7/2r3BK", 16, "e5", "c7", 0, -4, 0, false, false, 0,
     "b3a2"},
};

class ReplyInstanceTest : public ::testing::TestWithParam<TInstanceCase> {};

TEST_P(ReplyInstanceTest, PlainAgainstOwnRules) {
    const TInstanceCase& c = GetParam();
    const TChessMove reply = Mv(c.from, c.to, c.promotion);
    auto score = [&](auto order) {
        TestPosition pos(c.fen, c.plies);
        pos->m_shSearchFlags = 0;
        pos->m_nSpecialHeuristics = c.heuristics;
        // The widest forced-mate kind: White keeps candidates after the reply.
        if (c.heuristics & SH_FINDFORCEDMATE) pos->m_pContext->m_nFFMKind = 9;
        pos.m_problem.m_bSafeMode = c.safeMode;
        pos.m_problem.m_bHeuristicTrialSearch = c.trialSearch;
        pos->m_nRootKind = c.rootKind;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
        const TOrdered o = order(pos, c.leftOut);
        const int s = ScoreOf(o, reply);
        EXPECT_NE(s, 1000) << "result " << o.result;
        return s;
    };
    const int plain = score(OrderWithout<0, 1, 0>);
    EXPECT_EQ((plain - score(OrderWithout<0, 1, 1>)), c.share) << "log-on instance";
    EXPECT_EQ((plain - score(OrderWithout<0, 0, 0>)), c.share) << "reduced instance";
    // The defence root keeps the plain rules.
    EXPECT_EQ(plain, (score(OrderWithout<1, 1, 0>))) << "defence root";
}

INSTANTIATE_TEST_SUITE_P(OwnRules, ReplyInstanceTest, ::testing::ValuesIn(kInstanceCases));

// Under the king-surrounding heuristic a capture two squares from the black
// king, after which White cannot promote, costs P -= 5 even when the capture
// asked no promotion test before; the instances with their own rules leave a
// taken pawn out. The twin's king stands three squares away. (The reduced
// instance: the full cut-off test ends these nodes.)
TEST(ReplyInstanceSurrounded, CaptureNearTheKingWithoutPromotion) {
    struct TCase {
        const char* near;
        const char* far;
        int share;
    };
    const TCase cases[] = {
        {"7R/8/8/3k4/8/2N5/8/K2n4", "7R/8/3k4/8/8/2N5/8/K2n4", -20},
        {"7R/8/8/3k4/8/2B5/8/K2n4", "7R/8/3k4/8/8/2B5/8/K2n4", -20},
        {"7R/8/8/3k4/8/2P5/8/K2n4", "7R/8/3k4/8/8/2P5/8/K2n4", 0},
    };
    auto score = [](const char* fen) {
        testing_support::TPlainCutOffScope plain;
        TestPosition pos(fen, 14);
        pos->m_shSearchFlags = 0;
        pos->m_nSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
        return ScoreOf(OrderWith<0, 0, 0>(pos), Mv("d1", "c3"));
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.near);
        const int near = score(c.near), far = score(c.far);
        ASSERT_NE(near, 1000);
        ASSERT_NE(far, 1000);
        EXPECT_EQ(near - far, c.share);
    }
}

// The strong side (search flag 0x100) pays a capture's class again when
// White cannot promote after it: the plain instance for every capture, the
// others from a bishop or knight on (the flag's share, both instances).
TEST(ReplyInstanceStrongSide, CaptureCountsAgainWithoutPromotion) {
    struct TCase {
        const char* fen;
        int plainShare, ownShare;
    };
    const TCase cases[] = {
        {"7R/8/8/3k4/8/2P5/8/K2n4", -4, 0},
        {"7R/8/8/3k4/8/2N5/8/K2n4", -8, -8},
    };
    auto score = [](const char* fen, uint16_t flags, auto order) {
        testing_support::TPlainCutOffScope plain;
        TestPosition pos(fen, 14);
        pos->m_shSearchFlags = flags;
        return ScoreOf(order(pos), Mv("d1", "c3"));
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(score(c.fen, 0x100, OrderWith<0, 1, 0>) - score(c.fen, 0, OrderWith<0, 1, 0>), c.plainShare);
        EXPECT_EQ(score(c.fen, 0x100, OrderWith<0, 0, 0>) - score(c.fen, 0, OrderWith<0, 0, 0>), c.ownShare);
    }
}

// Ra1+ on White's back rank: White can block with either rook but not
// escape a mate in two more black moves. From 29 plies on the mate in two is
// asked near a boxed-in white king (f1 and h1 free in the node), whatever
// room the black king has (three squares, or none in the twin): every
// instance ends the node.
TEST(ReplyInstanceCheck, MateInTwoByTheBoxedInKing) {
    struct TCase {
        const char* fen;
        const char* flipped; // colours swapped, White to move
    };
    const TCase cases[] = {
        {"rr5k/8/8/8/8/8/3RRPPP/6K1", "6k1/3rrppp/8/8/8/8/8/RR5K"},
        {"rr5k/6pp/8/8/8/8/3RRPPP/6K1", "6k1/3rrppp/8/8/8/8/6PP/RR5K"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::vector<std::string> keys = brute_force::FindKeys(c.flipped, 3);
        ASSERT_NE(std::find(keys.begin(), keys.end(), "a1a8"), keys.end());
        auto result = [&](auto order, int plies) {
            TestPosition pos(c.fen, plies);
            pos->m_shSearchFlags = 0;
            return order(pos).result;
        };
        EXPECT_EQ((result(OrderWith<0, 1, 1>, 30)), -2);
        EXPECT_EQ((result(OrderWith<0, 0, 0>, 30)), -2);
        EXPECT_EQ((result(OrderWith<0, 1, 0>, 30)), -2);
        // Below 29 plies only the mate in one is asked, and White avoids it.
        EXPECT_GT((result(OrderWith<0, 1, 0>, 28)), 0);
    }
}

int g_reports = 0;
void CountReport(uint32_t, const char*, uint32_t, const wchar_t*) { ++g_reports; }

// The defence root lists a check White cannot parry and goes on to the mate
// tests, which from 17 plies on list it again (White, mated, has no move
// that avoids a mate in one); mode 0 ends the node at once. A first pass
// with a special heuristic active neither lists nor announces it. The list
// holds the reply once however often it is announced. A promoting check that
// leaves the white king boxed in, from 13 plies on, is a refutation the
// short mate probe confirms: listed, and the ordering goes on.
TEST(ReplyInstanceDefenceRoot, UnanswerableCheckGoesOnToTheMateTests) {
    const char* mates = "k7/8/8/8/8/8/r5PP/7K";       // Ra1 mates
    const char* promotes = "8/8/8/4k3/8/8/2p1B1PP/7K"; // c1=Q+ and c1=R+, White interposes
    const TChessMove ra1[] = {Mv("a2", "a1")};
    const TChessMove c1[] = {TChessMove{Sq("c2"), Sq("c1"), PK_QUEEN, 0},
                             TChessMove{Sq("c2"), Sq("c1"), PK_ROOK, 0}};
    struct TCase {
        const char* fen;
        int rootKind;
        TSpecialHeuristics heuristics;
        int plies;
        int reports;
        const TChessMove* listed;
        size_t listedCount;
        int plainResult; // mode 0
    };
    const TCase cases[] = {
        {mates, 2, 0, 18, 2, ra1, 1, -2},
        {mates, 2, 0, 16, 1, ra1, 1, -2},
        {mates, 1, 0, 16, 2, ra1, 1, -2}, // a first pass adds the short-mate probe of a checking reply
        {mates, 2, SH_DONTLOSEANYFIGURES, 16, 1, ra1, 1, -2},
        {mates, 1, SH_DONTLOSEANYFIGURES, 16, 0, ra1, 0, -2},
        {promotes, 1, 0, 14, 2, c1, 2, -2},
        {promotes, 1, 0, 12, 0, c1, 0, 12}, // too few plies for the probe
        {promotes, 2, 0, 14, 0, c1, 0, 12}, // not a first pass
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " " << c.rootKind << " " << c.heuristics << " " << c.plies);
        TestPosition pos(c.fen, c.plies);
        pos->m_shSearchFlags = 0;
        pos->m_nRootKind = uint8_t(c.rootKind);
        pos->m_nSpecialHeuristics = c.heuristics;
        pos.m_problem.m_pfnResultCallback = CountReport;
        g_reports = 0;
        EXPECT_GT((OrderWith<1, 1, 0>(pos).result), 0);
        EXPECT_EQ(g_reports, c.reports);
        ASSERT_EQ(pos.m_problem.m_refutations.size(), c.listedCount);
        for (size_t i = 0; i < c.listedCount; ++i)
            EXPECT_TRUE(reply_fixture::SameReply(pos.m_problem.m_refutations[i], c.listed[i])) << i;
        TestPosition plain(c.fen, c.plies);
        plain->m_shSearchFlags = 0;
        plain->m_nRootKind = uint8_t(c.rootKind);
        plain->m_nSpecialHeuristics = c.heuristics;
        EXPECT_EQ((OrderWith<0, 1, 0>(plain).result), c.plainResult);
    }
}

// The trapped-queen question of the instances with rules of their own, on the
// reply position: odd plies (White to move) a promotion now or a pawn forced
// through; even plies every black answer must leave one. The position comes
// back byte for byte.
TEST(ReplyInstanceTrappedQueen, WhiteReplacesTheQueenByAPromotion) {
    const struct {
        const char* what;
        const char* fen;
        int plies;
        bool replaced;
    } cases[] = {
        {"b8 free and unguarded", "7k/1P6/8/8/8/8/8/K7", 3, true},
        {"push pinned, the capture along the pin line", "2b5/1P6/K7/8/8/8/8/7k", 3, true},
        {"in check from h1: the unstoppable pawn answers", "8/1P6/8/7k/8/8/8/K6r", 3, true},
        {"in check from a1: a 6th-rank pawn does not count", "6k1/8/5P2/8/8/8/8/r3KR2", 3, false},
        {"king beside the 6th-rank pawn, both squares held", "6k1/8/5P2/8/8/8/8/4KR2", 3, true},
        {"the same with one ply left", "6k1/8/5P2/8/8/8/8/4KR2", 1, false},
        {"b6-b7 leaves Black a move", "7k/8/1P6/8/8/8/8/K7", 3, false},
        {"b6-b7 stalemates Black", "7k/5K2/1P4P1/8/8/8/8/8", 3, true},
        {"Black to move, every answer lets a8 through", "8/P7/8/7k/8/8/8/2K5", 4, true},
        {"Black to move, Kxa7 stops the pawn", "8/P7/1k6/8/8/8/8/2K5", 4, false},
        {"Black to move and stalemated", "k7/2K5/1P6/8/8/8/8/8", 4, false},
        {"Black to move, no white pawn", "4k3/8/8/8/8/8/8/4K2R", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition pos(c.fen, c.plies);
        const TChessboard before = *pos;
        EXPECT_EQ(pos->CanWhiteReplaceQueen(), c.replaced);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*pos), sizeof before), 0);
    }
}

// Black in check with two flights, every reply leaving the king at most one
// and White a safe check: from 17 plies on, a reply after which Black
// survives White's checks for three plies loses 5 and moves to the front.
TEST(ReplyInstanceCheckSurvival, SurvivingRepliesComeFirstInDeepNodes) {
    const struct {
        const char* fen; // Black to move, in check
        const char* survivor[2];
        int shallow;     // its score at 16 plies
        const char* other[2];
        int otherScore;
    } cases[] = {
        {"5k2/2p3B1/4K3/5p2/6R1/8/2Q5/8", {"f8", "g8"}, 0, {"f8", "e8"}, 0},
        {"8/8/8/8/8/1p6/6pk/1K3RBQ", {"h2", "h1"}, -11, {"h2", "g3"}, -3},
    };
    for (const auto& c : cases) {
        for (const int plies : {16, 18}) {
            SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(plies));
            TestPosition pos(c.fen, plies);
            const TOrdered o = OrderWith<0, 0, 0>(pos);
            ASSERT_EQ(o.result, 2);
            const int survivor = ScoreOf(o, Mv(c.survivor[0], c.survivor[1]));
            EXPECT_EQ(survivor, plies >= 17 ? c.shallow - 5 : c.shallow);
            EXPECT_EQ(ScoreOf(o, Mv(c.other[0], c.other[1])), c.otherScore);
            if (plies >= 17) {
                EXPECT_TRUE(reply_fixture::SameReply(o.moves[0], Mv(c.survivor[0], c.survivor[1])));
            }
        }
    }
}

} // namespace

// A position set up outside a solve has no problem and so no register to
// ask: the instances order its replies as they do under a problem whose
// register knows none of them.
TEST(ReplyInstanceRegister, PositionWithoutProblem) {
    auto order = [](auto sort, bool withProblem) {
        TestPosition pos("7k/6pp/8/8/8/8/5PPP/R5K1", 14);
        pos->m_shSearchFlags = 0;
        if (!withProblem) pos->m_pProblem = nullptr;
        return sort(pos, nullptr);
    };
    auto same = [&](auto sort) {
        const TOrdered with = order(sort, true), without = order(sort, false);
        ASSERT_GT(with.result, 0);
        ASSERT_EQ(without.result, with.result);
        for (int i = 0; i < with.result; ++i) {
            EXPECT_TRUE(reply_fixture::SameReply(without.moves[i], with.moves[i])) << i;
            EXPECT_EQ(without.moves[i].m_nScore, with.moves[i].m_nScore) << i;
        }
    };
    same(OrderWithout<0, 1, 1>);
    same(OrderWithout<0, 0, 1>);
    same(OrderWithout<0, 0, 0>);
}
