# S3: appends to a text kept short, with substr and index (of the last occurrence)
proc main {} {
  set s ""
  set n 0
  for {set i 1} {$i <= 200000} {incr i} {
    append s abc
    if {[string length $s] > 60} { set s [string range $s 30 end] }
    incr n [expr {[string last ca $s] + 1}]
  }
  puts "$n $s"
}
main
