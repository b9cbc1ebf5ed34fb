# S2: gauge pressures shown in PSI
proc main {} {
  set amb 101325.0
  set psi 6894.757293168
  for {set i 1} {$i <= 200000} {incr i} {
    set p [expr {$i * 1e5 + $amb}]
    set q [expr {$p / $psi}]
  }
  puts $q
}
main
