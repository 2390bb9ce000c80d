"""tools/generated_text.py: the command line every table generator of tools/
shares. With no argument the generator writes its text to standard output;
with --check FILE it compares FILE with that text and fails, naming FILE,
where they differ (the checks the test suite runs)."""
import sys


def write_or_check(text, encoding, usage):
    """Writes text, or checks the file named after --check against it; usage
    is printed for any other arguments."""
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding=encoding) as f:
            if f.read() != text:
                sys.exit("%s differs from what %s writes" % (sys.argv[2], sys.argv[0]))
        print(sys.argv[2] + ": same as generated")
    elif len(sys.argv) == 1:
        sys.stdout.write(text)
    else:
        sys.stderr.write(usage)
        sys.exit(2)
