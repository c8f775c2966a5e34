// Formatted as the repository's style says.
namespace Fixture
{

int twice(int value)
{
    if (value > 0)
    {
        return value * 2;
    }
    return 0;
}

} // namespace Fixture
