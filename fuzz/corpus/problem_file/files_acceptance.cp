UTF-8
//!default #2 AllSolutions

/* every part of the format */
12 #2 nomirror StopOnDual STOPON3SOL GUICHECK 3 THREADS 4^2 SAFEMODE ONLYIFAVAIL Syzygy6 UsePredefinedSettings
   SH_KEYSQUARE ( e4 , f5 ) NOGLOBREG GLOBREGMB 512 SCHEDULERLEVELS 3 LICHESSLEVELS 2
   ALLSOLUTIONSREQUIRES Tb7 STOPRELAXHEURISTICSONFIRSTSOLUTION SH_ZUGZWANG off // trailing comment
//#TAGS
//#Miniature
//#Zażółć
//!VARIANTS
//!{Main variant} Rh1-h8[Mate at once] Ka8-a7
//!{Try} Rh1-h7 Ka8-b8
//!ENDVARIANTS
//@SortIndications: Rh8, 2.Kc7
{
  Description:   A short study   
  FEN: k7/8/1K6/8/8/8/8/7R
  Solution: Rh1-h8 Kb6-c7
}

3 s#2
{ W: Ke1, Rh1, e2  B: Ke8 Solution: 0-0 }

5 {
  D: Game
  White: Ke1 Black: Ke8
  MOVES: e2-e4 e7-e5 Ng1-f3
}
