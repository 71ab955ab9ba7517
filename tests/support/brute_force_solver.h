// A naive, self-contained direct-mate solver for checking the engine's
// answers. It shares nothing with the engine but the square numbering and the
// piece codes: its own board, its own move generation by plain geometry
// (every move made on a copy and dropped when it leaves the own king in
// check) and a plain AND/OR search with a small result cache.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/chess_types.h"
#include "support/fen_letters.h"

namespace brute_force {

// Castling bookkeeping: one bit per home square whose piece has not moved
// (nor been captured) since the problem's start.
enum : uint8_t {
    kUnmovedE1 = 1,
    kUnmovedA1 = 2,
    kUnmovedH1 = 4,
    kUnmovedE8 = 8,
    kUnmovedA8 = 16,
    kUnmovedH8 = 32,
};

struct Position {
    std::array<uint8_t, 64> squares{};
    bool whiteToMove = true;
    uint8_t epTarget = kNoSquare; // the square a double step just passed over
    uint8_t unmoved = 0;

    std::string Key(int depth) const {
        std::string key(squares.begin(), squares.end());
        key += char(whiteToMove);
        key += char(epTarget);
        key += char(unmoved);
        key += char(depth);
        return key;
    }
};

struct Move {
    uint8_t from = 0;
    uint8_t to = 0;
    uint8_t promotion = 0; // piece kind (PK_QUEEN ...) or 0
};

inline uint8_t Kind(uint8_t code) { return code & 0x1F; }
inline bool IsColour(uint8_t code, bool white) { return code != 0 && (white ? (code & WHITE) : (code & BLACK)); }

// The piece placement of a FEN (rank 8 first); White to move, no en passant
// right, castling for every king and rook on its home square.
inline Position ParsePlacement(const std::string& placement) {
    Position p;
    int file = 0, rank = 7;
    for (char c : placement) {
        if (c == ' ') break;
        if (c == '/') {
            if (file != 8) throw std::runtime_error("bad rank in " + placement);
            file = 0;
            --rank;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const uint8_t code = testing_support::CodeOfFenLetter(c);
            if (!code || file > 7 || rank < 0) throw std::runtime_error("bad placement " + placement);
            p.squares[SquareOf(file, rank)] = code;
            ++file;
        }
        if (file > 8) throw std::runtime_error("bad placement " + placement);
    }
    if (rank != 0 || file != 8) throw std::runtime_error("bad placement " + placement);
    const auto& s = p.squares;
    if (s[4] == WK) p.unmoved |= kUnmovedE1;
    if (s[0] == WR) p.unmoved |= kUnmovedA1;
    if (s[7] == WR) p.unmoved |= kUnmovedH1;
    if (s[60] == BK) p.unmoved |= kUnmovedE8;
    if (s[56] == BR) p.unmoved |= kUnmovedA8;
    if (s[63] == BR) p.unmoved |= kUnmovedH8;
    return p;
}

inline constexpr int kKnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
inline constexpr int kKingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
inline constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
inline constexpr int kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Whether a piece of the colour `byWhite` attacks `square`.
inline bool IsAttacked(const Position& p, int square, bool byWhite) {
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t colour = byWhite ? WHITE : BLACK;
    const int pawnRank = byWhite ? r - 1 : r + 1;
    for (int df : {-1, 1})
        if (IsOnBoard(f + df, pawnRank) && p.squares[SquareOf(f + df, pawnRank)] == (colour | PK_PAWN)) return true;
    for (const auto& d : kKnightSteps)
        if (IsOnBoard(f + d[0], r + d[1]) && p.squares[SquareOf(f + d[0], r + d[1])] == (colour | PK_KNIGHT))
            return true;
    for (const auto& d : kKingSteps)
        if (IsOnBoard(f + d[0], r + d[1]) && p.squares[SquareOf(f + d[0], r + d[1])] == (colour | PK_KING))
            return true;
    for (int pass = 0; pass < 2; ++pass) {
        const auto& dirs = pass == 0 ? kStraight : kDiagonal;
        const uint8_t slider = pass == 0 ? PK_ROOK : PK_BISHOP;
        for (const auto& d : dirs) {
            int x = f + d[0], y = r + d[1];
            while (IsOnBoard(x, y)) {
                const uint8_t code = p.squares[SquareOf(x, y)];
                if (code) {
                    if (code == (colour | slider) || code == (colour | PK_QUEEN)) return true;
                    break;
                }
                x += d[0];
                y += d[1];
            }
        }
    }
    return false;
}

inline int KingSquare(const Position& p, bool white) {
    const uint8_t king = white ? WK : BK;
    for (int s = 0; s < 64; ++s)
        if (p.squares[s] == king) return s;
    return -1;
}

inline bool InCheck(const Position& p, bool white) {
    const int k = KingSquare(p, white);
    return k >= 0 && IsAttacked(p, k, !white);
}

inline Position MakeMove(const Position& p, const Move& m) {
    Position q = p;
    const uint8_t piece = q.squares[m.from];
    const int ff = FileOf(m.from), tf = FileOf(m.to);
    if (Kind(piece) == PK_PAWN && ff != tf && q.squares[m.to] == 0 && m.to == p.epTarget)
        q.squares[SquareOf(tf, RankOf(m.from))] = 0; // the pawn taken en passant
    if (Kind(piece) == PK_KING && std::abs(tf - ff) == 2) {
        const int rank = RankOf(m.from);
        const int rookFrom = SquareOf(tf == 6 ? 7 : 0, rank), rookTo = SquareOf(tf == 6 ? 5 : 3, rank);
        q.squares[rookTo] = q.squares[rookFrom];
        q.squares[rookFrom] = 0;
    }
    q.squares[m.to] = m.promotion ? uint8_t((piece & (WHITE | BLACK)) | m.promotion) : piece;
    q.squares[m.from] = 0;
    q.epTarget = kNoSquare;
    if (Kind(piece) == PK_PAWN && std::abs(RankOf(m.to) - RankOf(m.from)) == 2)
        q.epTarget = uint8_t((m.from + m.to) / 2);
    for (int s : {int(m.from), int(m.to)}) {
        switch (s) {
        case 4: q.unmoved &= uint8_t(~kUnmovedE1); break;
        case 0: q.unmoved &= uint8_t(~kUnmovedA1); break;
        case 7: q.unmoved &= uint8_t(~kUnmovedH1); break;
        case 60: q.unmoved &= uint8_t(~kUnmovedE8); break;
        case 56: q.unmoved &= uint8_t(~kUnmovedA8); break;
        case 63: q.unmoved &= uint8_t(~kUnmovedH8); break;
        default: break;
        }
    }
    q.whiteToMove = !p.whiteToMove;
    return q;
}

// Every legal move of the side to move.
inline std::vector<Move> LegalMoves(const Position& p) {
    const bool white = p.whiteToMove;
    std::vector<Move> pseudo;
    auto add = [&](int from, int to) { pseudo.push_back(Move{uint8_t(from), uint8_t(to), 0}); };
    for (int s = 0; s < 64; ++s) {
        const uint8_t piece = p.squares[s];
        if (!IsColour(piece, white)) continue;
        const int f = FileOf(s), r = RankOf(s);
        auto target = [&](int x, int y) -> int { // -1 off board or own piece
            if (!IsOnBoard(x, y)) return -1;
            const uint8_t code = p.squares[SquareOf(x, y)];
            return code && IsColour(code, white) ? -1 : SquareOf(x, y);
        };
        switch (Kind(piece)) {
        case PK_PAWN: {
            const int dir = white ? 1 : -1, startRank = white ? 1 : 6, lastRank = white ? 7 : 0;
            auto addPawn = [&](int to) {
                if (RankOf(to) == lastRank) {
                    for (uint8_t kind : {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT})
                        pseudo.push_back(Move{uint8_t(s), uint8_t(to), kind});
                } else {
                    add(s, to);
                }
            };
            if (IsOnBoard(f, r + dir) && !p.squares[SquareOf(f, r + dir)]) {
                addPawn(SquareOf(f, r + dir));
                if (r == startRank && !p.squares[SquareOf(f, r + 2 * dir)]) add(s, SquareOf(f, r + 2 * dir));
            }
            for (int df : {-1, 1}) {
                if (!IsOnBoard(f + df, r + dir)) continue;
                const int to = SquareOf(f + df, r + dir);
                const uint8_t code = p.squares[to];
                if (code && !IsColour(code, white)) addPawn(to);
                else if (!code && to == p.epTarget) add(s, to);
            }
            break;
        }
        case PK_KNIGHT:
            for (const auto& d : kKnightSteps)
                if (int t = target(f + d[0], r + d[1]); t >= 0) add(s, t);
            break;
        case PK_KING:
            for (const auto& d : kKingSteps)
                if (int t = target(f + d[0], r + d[1]); t >= 0) add(s, t);
            break;
        default: {
            const uint8_t kind = Kind(piece);
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 0 && kind == PK_BISHOP) continue;
                if (pass == 1 && kind == PK_ROOK) continue;
                const auto& dirs = pass == 0 ? kStraight : kDiagonal;
                for (const auto& d : dirs) {
                    int x = f + d[0], y = r + d[1];
                    while (IsOnBoard(x, y)) {
                        const uint8_t code = p.squares[SquareOf(x, y)];
                        if (code && IsColour(code, white)) break;
                        add(s, SquareOf(x, y));
                        if (code) break;
                        x += d[0];
                        y += d[1];
                    }
                }
            }
            break;
        }
        }
    }
    // Castling: king and rook unmoved on their home squares, the squares
    // between empty, the king not in, through or into check.
    const int base = white ? 0 : 56;
    const uint8_t kingBit = white ? kUnmovedE1 : kUnmovedE8;
    const uint8_t king = white ? WK : BK, rook = white ? WR : BR;
    if ((p.unmoved & kingBit) && p.squares[base + 4] == king) {
        const uint8_t shortBit = white ? kUnmovedH1 : kUnmovedH8, longBit = white ? kUnmovedA1 : kUnmovedA8;
        if ((p.unmoved & shortBit) && p.squares[base + 7] == rook && !p.squares[base + 5] && !p.squares[base + 6] &&
            !IsAttacked(p, base + 4, !white) && !IsAttacked(p, base + 5, !white))
            add(base + 4, base + 6); // the arrival square is checked below
        if ((p.unmoved & longBit) && p.squares[base + 0] == rook && !p.squares[base + 1] && !p.squares[base + 2] &&
            !p.squares[base + 3] && !IsAttacked(p, base + 4, !white) && !IsAttacked(p, base + 3, !white))
            add(base + 4, base + 2);
    }
    std::vector<Move> legal;
    for (const Move& m : pseudo) {
        const Position q = MakeMove(p, m);
        if (!InCheck(q, white)) legal.push_back(m);
    }
    return legal;
}

// "e2e4", "e7e8n", "e1g1".
inline std::string MoveText(const Move& m) {
    std::string text;
    for (int s : {int(m.from), int(m.to)}) {
        text += char('a' + FileOf(s));
        text += char('1' + RankOf(s));
    }
    switch (m.promotion) {
    case PK_QUEEN: text += 'q'; break;
    case PK_ROOK: text += 'r'; break;
    case PK_BISHOP: text += 'b'; break;
    case PK_KNIGHT: text += 'n'; break;
    default: break;
    }
    return text;
}

class Solver {
public:
    // White to move in `p` mates in at most `moves` moves.
    bool WhiteMates(const Position& p, int moves) {
        for (int depth = 1; depth <= moves; ++depth)
            if (WhiteMatesExactly(p, depth)) return true;
        return false;
    }

    // Black to move in `p` (after a white move) is mated at once or in at
    // most `moves` - 1 further white moves against every defence.
    bool BlackLoses(const Position& p, int moves) {
        const std::vector<Move> replies = LegalMoves(p);
        if (replies.empty()) return InCheck(p, false); // stalemate is no mate
        if (moves <= 1) return false;
        for (const Move& r : replies)
            if (!WhiteMates(MakeMove(p, r), moves - 1)) return false;
        return true;
    }

private:
    // Mates in at most `moves`, trying the last-move mates first (the cache
    // keeps the iterative deepening cheap).
    bool WhiteMatesExactly(const Position& p, int moves) {
        const std::string key = p.Key(moves);
        if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
        bool result = false;
        for (const Move& m : LegalMoves(p)) {
            const Position q = MakeMove(p, m);
            if (moves == 1 && !InCheck(q, false)) continue;
            if (BlackLoses(q, moves)) {
                result = true;
                break;
            }
        }
        if (m_cache.size() > 4'000'000) m_cache.clear();
        m_cache.emplace(key, result);
        return result;
    }

    std::unordered_map<std::string, bool> m_cache;
};

// Whether White, to move in the problem position, mates in at most `moves`.
inline bool MatesWithin(const std::string& fenPlacement, int moves) {
    Solver solver;
    return solver.WhiteMates(ParsePlacement(fenPlacement), moves);
}

// Every white first move after which White mates in at most `moves` moves
// against every defence, in generation order.
inline std::vector<std::string> FindKeys(const std::string& fenPlacement, int moves) {
    const Position start = ParsePlacement(fenPlacement);
    Solver solver;
    std::vector<std::string> keys;
    for (const Move& m : LegalMoves(start))
        if (solver.BlackLoses(MakeMove(start, m), moves)) keys.push_back(MoveText(m));
    return keys;
}

} // namespace brute_force
