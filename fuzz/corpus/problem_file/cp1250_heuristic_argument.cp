1 #2 SH_KEEPKINGONTHEEDGE ( aŠb é ) Requires †
{ D: été
 FEN: k7/8/1K6/8/8/8/8/7R }
