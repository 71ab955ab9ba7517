UTF-8


1 
{
	FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR
   Moves:     e2-e4 e7-e5 Ng1-f3
	Answer:  d2-d4,  0-0
}
