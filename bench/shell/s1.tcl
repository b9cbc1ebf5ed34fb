# S1: a sum, a million steps
proc main {} {
  set x 0.0
  for {set i 1} {$i <= 1000000} {incr i} {
    set x [expr {$x + 1.5}]
  }
  puts $x
}
main
