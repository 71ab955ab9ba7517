UTF-8


1 #1 AllSolutions
{
	Description: Back rank: two rook keys (duals)
	FEN: 6k1/5ppp/8/8/8/8/5PPP/R3R1K1
	Answer:  Ra1-a8,  Re1-e8
}

2 #1 AllSolutions
{
	Description: Promotion keys: queen and rook
	FEN: k7/2P5/1K6/8/8/8/8/8
	Answer:  c7-c8Q,  c7-c8R
}

3 #1 AllSolutions
{
	Description: Castling key beside the rook move
	FEN: 4rkr1/4p1p1/8/8/8/8/8/4K2R
	Answer:  Rh1-f1,  0-0
}

4 #1 AllSolutions
{
	Description: Smothered mate
	FEN: 6nk/6pp/8/6N1/8/8/8/6K1
	Answer:  Ng5-f7
}

5 #2 AllSolutions
{
	Description: Underpromotion key to a rook, zugzwang
	FEN: 8/5P1k/5K2/8/8/8/8/8
	Answer:  f7-f8R
}

6 #2 AllSolutions
{
	Description: Quiet queen key with a threat
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
	Answer:  Qa7-f2
}

7 #2 AllSolutions
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
	Answer:  Kf6-f7
}

8 #2 AllSolutions
{
	Description: Four keys, two of them king moves giving zugzwang
	FEN: k7/8/2K5/8/8/8/8/7Q
	Answer:  Qh1-b1,  Qh1-h7,  Kc6-c7,  Kc6-b6
}

9 #2 AllSolutions
{
	Description: Waiting keys; the double step is met by an en passant mate
	FEN: 7N/6p1/7p/1R3P1k/8/4B1K1/8/8
	Answer:  Be3-f4,  Be3-d4,  Be3-d2,  Be3-c1,  Kg3-h3,  Rb5-c5,  Rb5-d5,  Rb5-e5,  Rb5-a5,  Rb5-b2,  Rb5-b1
}

10 #2 AllSolutions
{
	Description: Mates at once count as keys of the longer stipulation
	FEN: 6k1/8/5Q2/8/8/8/8/4K2R
	Answer:  Rh1-g1,  Rh1-h8
}

11 #2 AllSolutions
{
	Description: Single rook key
	FEN: 2k5/8/8/8/8/8/1Q6/R3K3
	Answer:  Ra1-a7
}

12 #2 AllSolutions
{
	Description: Waiting rook key and the mate at once
	FEN: 1k6/8/1K6/8/8/8/8/7R
	Answer:  Rh1-c1,  Rh1-h8
}

13 #2 AllSolutions
{
	Description: Two king keys
	FEN: k7/8/2K5/8/8/8/8/7R
	Answer:  Kc6-c7,  Kc6-b6
}

14 #2 AllSolutions
{
	Description: Two rook keys, castling no key
	FEN: 4k3/8/8/8/8/8/8/R3K2R
	Answer:  Ra1-a7,  Rh1-h7
}

15 #2 AllSolutions
{
	Description: Mate at once only
	FEN: 1k6/1P6/1K6/8/8/8/8/6R1
	Answer:  Rg1-g8
}

16 #2 AllSolutions
{
	Description: Castling key in two moves
	FEN: 4rkr1/4p1p1/8/8/8/8/8/4K2R
	Answer:  Rh1-f1,  0-0
}

17 #2 AllSolutions
{
	Description: Stalemate traps: no solution
	FEN: 7k/8/7K/8/8/8/8/6R1
}

18 #2 AllSolutions
{
	Description: Rook key, castling no key
	FEN: 5rkr/5p1p/8/8/8/8/8/4K2R
	Answer:  Rh1-g1
}

19 #3 AllSolutions
{
	Description: Pawn key with promotion to follow
	FEN: 7k/5K2/6P1/8/8/8/8/8
	Answer:  g6-g7
}

20 #3 AllSolutions
{
	Description: Many keys
	FEN: k7/8/2K5/8/8/8/8/7R
	Answer:  Rh1-g1,  Rh1-f1,  Rh1-e1,  Rh1-d1,  Rh1-a1,  Rh1-h2,  Rh1-h3,  Rh1-h4,  Rh1-h5,  Rh1-h8,  Kc6-c7,  Kc6-b6
}

21 #3 AllSolutions
{
	Description: Three king keys
	FEN: 7k/8/8/6K1/8/8/8/R7
	Answer:  Kg5-h6,  Kg5-g6,  Kg5-f6
}

22 #3 AllSolutions
{
	Description: Queen and king keys
	FEN: k7/8/8/2K5/8/8/8/1Q6
	Answer:  Qb1-b2,  Qb1-b3,  Qb1-b4,  Qb1-b5,  Qb1-h7,  Kc5-d5,  Kc5-d6,  Kc5-c6,  Kc5-b6
}

23 #3 AllSolutions
{
	Description: Rook keys, one of them a waiting move
	FEN: 4k3/8/4K3/8/8/8/8/7R
	Answer:  Rh1-g1,  Rh1-f1,  Rh1-e1,  Rh1-d1,  Rh1-c1,  Rh1-b1,  Rh1-a1,  Rh1-h2,  Rh1-h3,  Rh1-h4,  Rh1-h5,  Rh1-h8
}

24 #3 AllSolutions
{
	Description: Two rook keys with castling available
	FEN: 4k3/8/8/8/8/8/8/R3K2R
	Answer:  Ra1-a7,  Rh1-h7
}

25 #3 AllSolutions
{
	Description: Bishop alone: no solution
	FEN: 7k/8/6K1/8/8/8/8/6B1
}

26 #3 AllSolutions
{
	Description: Many rook keys and king keys
	FEN: k7/8/1K6/8/8/8/8/6R1
	Answer:  Rg1-h1,  Rg1-f1,  Rg1-e1,  Rg1-d1,  Rg1-c1,  Rg1-b1,  Rg1-a1,  Rg1-g2,  Rg1-g3,  Rg1-g4,  Rg1-g5,  Rg1-g6,  Rg1-g7,  Rg1-g8,  Kb6-c6,  Kb6-c7,  Kb6-a6
}

27 #3 AllSolutions
{
	Description: Rook keys and a king key
	FEN: 6k1/8/6K1/8/8/8/8/3R4
	Answer:  Rd1-e1,  Rd1-f1,  Rd1-g1,  Rd1-h1,  Rd1-c1,  Rd1-b1,  Rd1-a1,  Rd1-d2,  Rd1-d3,  Rd1-d4,  Rd1-d5,  Rd1-d6,  Rd1-d8,  Kg6-f6
}

28 #3 AllSolutions
{
	Description: Stalemate of the black king: no solution
	FEN: k7/2Q5/8/8/8/8/8/4K3
}

29 #4 AllSolutions
{
	Description: Queen and king keys
	FEN: 8/8/8/8/8/8/8/k3K2Q
	Answer:  Ke1-d2,  Qh1-g2,  Qh1-b7
}

30 #4 AllSolutions
{
	Description: Queen and king keys
	FEN: 8/8/8/4Q3/3K4/8/8/7k
	Answer:  Kd4-e3,  Qe5-g5,  Qe5-e2,  Qe5-g7
}

31 #4 AllSolutions
{
	Description: Rook and king keys
	FEN: 2k5/8/1K6/8/8/8/8/7R
	Answer:  Rh1-d1,  Kb6-c6
}

32 #4 AllSolutions
{
	Description: Queen alone too slow: no solution
	FEN: 8/8/8/8/8/8/1K2Q3/6k1
}

33 #5 AllSolutions
{
	Description: King key and rook key
	FEN: 1R6/8/8/7K/8/8/8/7k
	Answer:  Kh5-g4,  Rb8-g8
}

34 #5 AllSolutions
{
	Description: Many keys
	FEN: 8/5R2/8/8/8/2K5/8/k7
	Answer:  Kc3-b4,  Kc3-b3,  Kc3-c2,  Kc3-d2,  Rf7-g7,  Rf7-h7,  Rf7-e7,  Rf7-d7,  Rf7-c7,  Rf7-b7,  Rf7-a7,  Rf7-f8,  Rf7-f6,  Rf7-f5,  Rf7-f4,  Rf7-f3,  Rf7-f2,  Rf7-f1
}
