// The solved-positions register of a problem.
#pragma once

class TChessboard;
class TChessProblem;

// Empty form of the solved-positions register: lookups find nothing, stores are dropped.
template <typename TValue>
class TChessboardRegister {
public:
    TChessboardRegister() = default;
    TChessboardRegister(const TChessboardRegister&) = delete;
    TChessboardRegister& operator=(const TChessboardRegister&) = delete;

    // Names the problem position whose files hold the solved positions; the
    // empty form has no files to read.
    void SetProblemPosition(const TChessboard* /*position*/, TChessProblem* /*problem*/ = nullptr) {}
};
