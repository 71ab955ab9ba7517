UTF-8


3 s#2 AllSolutions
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

12 #2 NoMirror AllSolutions StopOnDual StopOn3Sol GUICHECK 3 THREADS 4^2 SAFEMODE UsePredefinedSettings Requires Syzygy6 NoGlobReg GlobRegMB 512 SchedulerLevels 3 LichessLevels 2 AllSolutionsRequires Tb7 StopRelaxHeuristicsOnFirstSolution SH_KEYSQUARE (e4,f5) SH_ZUGZWANG OFF
//#TAGS
//#Miniature
//#Zażółć
//!VARIANTS
//!{Mai) Sn variant} Rh1-h8[Mate at once] Ka8-a7
// GUICHECK 3 THREADS 4^2 SAFEMODE UsePredef//#Zażółć
//Ka88; 2.Kc7
{
	Description: A short study
	FEN: k7/8/1K6/8/8/8/8/7R
	Answer:  Rh1-h8,  Kb6-h7
}
