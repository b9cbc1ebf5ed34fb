# S3: appends to a text kept short, with substr and index (of the last occurrence)
def main():
    s, n = "", 0
    for i in range(1, 200001):
        s = s + "abc"
        if len(s) > 60:
            s = s[30:]
        n = n + s.rfind("ca") + 1
    print(n, s)
main()
