// A naive pawn hunt over legal moves, to check the wins the pawn-hunt
// look-aheads claim: the hunter's moves only, every black reply.
#pragma once

#include "support/brute_force_solver.h"

namespace testing_support {

namespace pawn_hunt_brute {

namespace bf = brute_force;

// White to move: the hunter takes the pawn where Black cannot take back, or
// (with more plies) moves on so that every black reply loses the pawn.
inline bool BruteBlackNode(const bf::Position& p, int target, int hunter, int plies);

inline bool BruteWhiteNode(const bf::Position& p, int target, int hunter, int plies) {
    for (const bf::Move& m : bf::LegalMoves(p)) {
        if (m.from != hunter) continue;
        const bf::Position q = bf::MakeMove(p, m);
        if (m.to == target) {
            if (p.squares[target] != BP) continue;
            bool retaken = false;
            for (const bf::Move& r : bf::LegalMoves(q)) retaken |= r.to == target;
            if (!retaken) return true;
        } else if (plies >= 3 && BruteBlackNode(q, target, m.to, plies - 1)) {
            return true;
        }
    }
    return false;
}

inline bool BruteBlackNode(const bf::Position& p, int target, int hunter, int plies) {
    if (p.squares[target] != BP) return false;
    for (const bf::Move& r : bf::LegalMoves(p)) {
        if (r.to == hunter) return false;
        const int next = r.from == target ? r.to : target;
        if (!BruteWhiteNode(bf::MakeMove(p, r), next, hunter, plies - 1)) return false;
    }
    return true;
}

inline bool BruteWins(const char* fen, int target, int hunter, int plies) {
    bf::Position p = bf::ParsePlacement(fen);
    p.whiteToMove = plies % 2 == 1;
    return p.whiteToMove ? BruteWhiteNode(p, target, hunter, plies)
                         : BruteBlackNode(p, target, hunter, plies);
}

} // namespace pawn_hunt_brute

using pawn_hunt_brute::BruteWins;

} // namespace testing_support
