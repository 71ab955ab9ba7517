UTF-8


1 
{
	UTF-8


3 s#2 AllSolutions
{
	FEN: 4k3/8/8/8/8/8/4P3/4K2R
	AnsweFEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/r:  0-0
}

5 
{
	Description: Game
	FEN: rnbqkbnr/pRNBQKBNR   UTF-8e2-e4 e71-f3
	Answer:  d2-d4,  0-0
}
1 #1
{
	Description: earli
er
	FEN: k7/8/1K6/8/ppppppp/8/8/8/8/8PPPPPPPP/R