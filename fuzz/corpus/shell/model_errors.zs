-- Printed once the good model has loaded.
print A.B, T, typeof(S), typeof(Q), Q
