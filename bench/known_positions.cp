UTF-8


1 #6 UsePredefinedSettings
{
	Description: Known composition: queen key
	FEN: 3Q4/r1pP4/n3p3/BNprpbR1/4kbN1/1P3pP1/1nR2p2/5B1K
	Answer:  Qd8-f8
}

2 #7 UsePredefinedSettings
{
	Description: Known composition: rook key
	FEN: 2R2K2/r2ppB2/1B1k3n/1Pp2P1P/4pP1R/rpN5/nN1P1b2/1q3b2
	Answer:  Rh4-g4
}

3 #8 UsePredefinedSettings
{
	Description: Known composition with predefined heuristics: checking bishop sacrifice
	FEN: 8/3p4/1KBpk3/3p4/P4P2/5P2/1NPPNP2/8
	Answer:  Bc6:d5
}

4 #11 UsePredefinedSettings
{
	Description: Known composition: quiet king key
	FEN: K7/6p1/2Q3Pb/6p1/6Pp/2Pb3p/6pr/4B2k
	Answer:  Ka8-b8
}

5 #8 UsePredefinedSettings
{
	Description: Composed: bishop swinging g8-f7 while the white king takes the blocked pawns
	FEN: 6bk/7p/2Kp3P/2NPp3/4P3/8/8/8
	Answer:  Kc6:d6
}

6 #8 UsePredefinedSettings
{
	Description: Composed: bishop swinging g8-f7, the white king already beside the blocked pawns
	FEN: 6bk/4K2p/3p1p1P/3Pp3/4P3/5P2/8/8
	Answer:  Ke7:d6
}
