UTF-8
//!deature
//#Zażółć
/G. Schöp4 #Miniature
/{M/8/7R
}
f/