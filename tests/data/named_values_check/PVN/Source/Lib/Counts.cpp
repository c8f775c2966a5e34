// A plain number with no name: its own switch and comparisons are not findings, even where another file gives
// the same names values with names.
int count_of(int kind, int sides)
{
    switch (sides)
    {
    case 0:
        return kind == 1 ? 1 : 2;
    default:
        return sides;
    }
}
