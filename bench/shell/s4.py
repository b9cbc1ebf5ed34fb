# S4: a list built by appends, summed by position
def main():
    l = []
    for i in range(1, 10001):
        l.append(i)
    s = 0
    for i in range(10000):
        s = s + l[i]
    print(s)
main()
