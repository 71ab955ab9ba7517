UTF-8

1 #1
{
	Description: first
	FEN: k7/8/1K6/8/8/8/8/7R
	Answer: h1-h8
}

2 #1
{
	White: Kf6, Xf7
	Black: Kh8
}

3 #1
{
	White: Kb6, Qc1
	Black: Ka8
	Answer: c1-c8
}
