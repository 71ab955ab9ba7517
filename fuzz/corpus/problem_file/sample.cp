UTF-8


1 #2
{
	Description: Underpromotion key
	FEN: 8/5P1k/5K2/8/8/8/8/8
}

2 #2
{
	Description: G. Schöpfer, Neue Leipziger Zeitung 1927
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
}

3 #1
{
	Description: Back-rank theme
	FEN: 6k1/5ppp/8/8/8/8/5PPP/R3R1K1
}
