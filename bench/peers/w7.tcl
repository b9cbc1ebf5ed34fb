# W7 in Tcl: the last "the " of a 64-byte text, then 8 bytes from there.
proc run {s w n} {
  set t0 [clock microseconds]
  for {set k 0} {$k < $n} {incr k} { set i [string last $w $s]; set p [string range $s $i [expr {$i + 7}]] }
  expr {([clock microseconds] - $t0) * 1000.0 / $n}
}
set best 1e9
for {set rep 0} {$rep < 5} {incr rep} {
  set best [expr {min($best, [run "the quick brown fox jumps over the lazy dog, and then it runs on" "the " 500000])}]
}
puts [format "W7 tcl %.1f ns" $best]
