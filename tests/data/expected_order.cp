UTF-8


1 #4 AllSolutions
{
	Description: An expected first move that cannot exist
	FEN: 4k3/8/4K3/8/8/8/8/7R
	ExpectedSortWhiteMovesOnly: a1-a2
}
