"""The ending that the document checks share: each failure on a line of its own, then the count."""


def report(failures):
    """Prints the failures and a summary line; returns the exit code."""
    for failure in failures:
        print(failure)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0
