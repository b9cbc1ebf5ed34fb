# S4: a list built by appends, summed by position
proc main {} {
  set l {}
  for {set i 1} {$i <= 10000} {incr i} { lappend l $i }
  set s 0
  for {set i 0} {$i < 10000} {incr i} { incr s [lindex $l $i] }
  puts $s
}
main
