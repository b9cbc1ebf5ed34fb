"""The heat duty of the feed heater of examples/heater.zs, in Python (docs/python.md)."""
import math

from zinvalue import Q

feed_f, feed_cp = Q("1200 {KG/H}"), Q("4.18 {KJ/KG-K}")
feed_t, feed_p, t_out = Q("25 {C}"), Q("5 {BAR}"), Q("90 {C}")
ua_installed = Q("2.5 {KW/K}")
print("Feed:", feed_f, "at", feed_t, "and", feed_p.to("PSI"))

rise = t_out - feed_t                      # T - T is a temperature difference
duty = feed_f * feed_cp * rise
print("Temperature rise:", rise, "=", rise.to("DELTAF"))
print("Duty:", duty.to("KW"), "=", duty.to("BTU/H"))

t_steam = Q("150 {C}")
hot, cold = t_steam - feed_t, t_steam - t_out
lmtd = (hot - cold) / math.log((hot / cold).magnitude)
print("LMTD:", lmtd)
print("UA needed:", (duty / lmtd).to("KW/K"), "installed:", ua_installed)
print("Steam:", (duty / Q("2114 {KJ/KG}")).to("KG/H"))

colder = Q("10 {C}")
new_duty = feed_f * feed_cp * (t_out - colder)
print("At", colder, "the duty is", new_duty.to("KW"))
print("E101 is too small for that feed." if new_duty > ua_installed * lmtd else "E101 still copes.")
