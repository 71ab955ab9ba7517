UTF-8
1 #1 { FEN: k7/8/1K6/8/8/8/8/7R }
2 #2
{
	W: Kf6, Xf7

	B: Kh8
} }
3 #1e3 { W: Kb6, Rh1 B: Ka8 }
}
4 #2 { W: Kb6, Rh1 B: Ka8 }
