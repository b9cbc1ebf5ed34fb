# W5 in Tcl: set then read one of 1000 elements of an array, the next name each step.
for {set i 0} {$i < 1000} {incr i} { lappend names PARAM_$i; set a(PARAM_$i) 2.5 }
proc run {names n} {
  upvar #0 a a
  set t0 [clock microseconds]
  set j 0
  for {set k 0} {$k < $n} {incr k} {
    set name [lindex $names $j]
    set a($name) 2.5
    set r $a($name)
    if {[incr j] == 1000} { set j 0 }
  }
  expr {([clock microseconds] - $t0) * 1000.0 / $n}
}
proc empty {names n} {
  set t0 [clock microseconds]
  set j 0
  for {set k 0} {$k < $n} {incr k} {
    set name [lindex $names $j]
    if {[incr j] == 1000} { set j 0 }
  }
  expr {([clock microseconds] - $t0) * 1000.0 / $n}
}
set best 1e9; set loop 1e9
for {set rep 0} {$rep < 5} {incr rep} {
  set best [expr {min($best, [run $names 1000000])}]
  set loop [expr {min($loop, [empty $names 1000000])}]
}
puts [format "W5 tcl %.1f ns (loop alone %.1f)" $best $loop]
