4 #2
//#TAGS
//#Mat w dwóch
{
  D: Za¿ó³æ gêœl¹ jaŸñ
  FEN: k7/8/1K6/8/8/8/8/7R
}
