"""Exception and warning classes of the Python package."""


class DependencyError(Exception):
    """A helper program or library needed for an operation is not available."""


class PageCopyWarning(UserWarning):
    """Copying pages between documents loses document-level structures."""
