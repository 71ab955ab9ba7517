UTF-8


1 #2 AllSolutions
{
	Description: Underpromotion key: f8=R, since f8=Q stalemates
	FEN: 8/5P1k/5K2/8/8/8/8/8
}

2 #2 AllSolutions
{
	Description: Quiet queen key with a threat
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
}

3 #1 AllSolutions
{
	Description: Back-rank theme (two keys)
	FEN: 6k1/5ppp/8/8/8/8/5PPP/R3R1K1
}

4 #2 AllSolutions
{
	Description: Morphy – Duke Karl of Brunswick and Count Isouard, Paris 1858 (Opera Game): 16.Qb8+! Nxb8 17.Rd8#
	FEN: 4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4
}

5 #3 AllSolutions
{
	Description: Réti – Tartakower, Vienna 1910: 9.Qd8+! Kxd8 10.Bg5++ and 11.Bd8# or 11.Rd8#
	FEN: rnb1kb1r/pp3ppp/2p5/4q3/4n3/3Q4/PPPB1PPP/2KR1BNR
}

6 #3 AllSolutions
{
	Description: Anderssen – Kieseritzky, London 1851 (Immortal Game): 21.Nxg7+ Kd8 22.Qf6+! Nxf6 23.Be7#
	FEN: r1b1k1nr/p2p1ppp/n2B4/1p1NPN1P/6P1/3P1Q2/P1P1K3/q5b1
}

7 #4 AllSolutions
{
	Description: Philidor's legacy: Nf7+, Nh6++, queen sacrifice on g8, smothered mate
	FEN: r1b4k/pp4pp/8/6N1/2Q5/8/5PPP/6K1
}
