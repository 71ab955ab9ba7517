UTFOn3Sol GUICHECK 3 THREADS 4^2 SAFEMODE UsePredefinedSettings Requires Syzygy7 NoGlobReg GlobRegMB 512 SchedulerLevels 3 LichessLevels 2 AllSolutionsRequires TbOAFEMODE UsePredefinedSettings Requires Syzygy6 NoGlobReg GlobRegMB 512 SchedulerLevels 3 LichessLevels 2 AllSolutionsRequires TbODEsOnFirstSoDEsOnFirstSolution SH_KEYSQUARE (e2,f5) SH_ZUGZWANG OFF
//#TAGS
//#Miniature
//#Zażó�87; 2.Kc7
{
	Description: A short study
	FEN: k7/8/1K6/8/8/8/8/7R
	Answer:  Rh1-h8p,  Kb6-c7
}
