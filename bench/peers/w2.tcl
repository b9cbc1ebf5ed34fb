# W2 in Tcl: a string that holds "2.5" plus 3; Tcl keeps the number it read inside the object.
proc run {s n} { set t0 [clock microseconds]; for {set i 0} {$i < $n} {incr i} { set r [expr {$s + 3}] }; expr {([clock microseconds] - $t0) * 1000.0 / $n} }
proc empty {s n} { set t0 [clock microseconds]; for {set i 0} {$i < $n} {incr i} { set r $s }; expr {([clock microseconds] - $t0) * 1000.0 / $n} }
set best 1e9; set loop 1e9
for {set rep 0} {$rep < 5} {incr rep} {
  set best [expr {min($best, [run "2.5" 1000000])}]
  set loop [expr {min($loop, [empty "2.5" 1000000])}]
}
puts [format "W2 tcl %.1f ns (loop alone %.1f)" $best $loop]
