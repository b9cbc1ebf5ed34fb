# S1: a sum, a million steps
def main():
    x = 0.0
    for i in range(1, 1000001):
        x = x + 1.5
    print(x)
main()
