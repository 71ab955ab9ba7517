UTF-8


1 #1 AllSolutions
{
	Description: Scholar's mate: 1.e4 e5 2.Bc4 Nc6 3.Qh5 Nf6?? 4.Qxf7#
	FEN: r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR
}

2 #2 AllSolutions
{
	Description: Légal's mate (after 5...Bxd1): 6.Bxf7+ Ke7 7.Nd5#
	FEN: rn1qkbnr/ppp2p1p/3p2p1/4N3/2B1P3/2N5/PPPP1PPP/R1BbK2R
}

3 #2 AllSolutions
{
	Description: Greco, 1620 (after 6...Nf6): 7.gxh7+ Nxh5 8.Bg6#
	FEN: rn1qkb1r/p1ppp2p/1p3nP1/7Q/3P4/3B4/PPP2PbP/RNB1K1NR
}

4 #3 AllSolutions
{
	Description: Anderssen – Kieseritzky, London 1851 (Immortal Game): 21.Nxg7+ Kd8 22.Qf6+ Nxf6 23.Be7#
	FEN: r1b1k1nr/p2p1ppp/n2B4/1p1NPN1P/6P1/3P1Q2/P1P1K3/q5b1
}

5 #7
{
	Description: Ed. Lasker – Thomas, London 1912: 11.Qxh7+ Kxh7 12.Nxf6+ Kh6 13.Neg4+ Kg5 14.h4+ Kf4 15.g3+ Kf3 and 16.Kf1 or 16.O-O mates a move before the game's 16.Be2+ Kg2 17.Rh2+ Kg1 18.Kd2#
	FEN: rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R
}
