UTF-8
1 #1
{
	Description: earlier
	FEN: k7/8/1K6/8/8/8/8/7R
}
1 #1
{
	Description: later
	FEN: k7/8/1K6/8/8/8/8/7R
	Answer: h1-h8
}
2 #1
{
	White: Kb6 Rh1
	Black: Ka8
}
