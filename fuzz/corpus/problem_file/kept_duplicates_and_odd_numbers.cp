1 #2 SH_KEEPKINGONTHEEDGE ( a™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™`™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™Šb é ) Requires †
{ D: été
 FEN: k7/8/1K6/8/8/8/8/7R }
PPs#2 AllSolutions
{
	FEN: 4k3/8/8/8/8/8/4P3/4K2R
	Answer:  0-0
}

5 
{
	Description: Game
	FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/ a™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™`™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™™Šb é ) Requires †
{ D: été
 FEN: k7/8/1K6/8/8/8/8/7R }
PPs#2 AllSolutions
{
	FEN: 4k3/8/8/8/8/8/4P3/4K2R
	Answer:  0-0
}

5 
{
	Description: Game
	FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR
   Moves:     e2-e4 e7-e5 Ng1-f3
}

12 #2 NoMirror AllSolutions StopOnDual Stop‡
//!VARIANTS
//!{Main variant} Rh1-h8[Mate at once] Ka8-a7
//PPPPPP