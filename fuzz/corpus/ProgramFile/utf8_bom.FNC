N10 G0 X0
(Ø utf-8)
M30
